"""./dev as a new user meets it, in a fresh copy of the project with its own environment.

A first setup builds everything, so these run only when DL_DEV_TESTS=1 (.ci/run sets it for
its plain test run). With ccache installed the copy's build takes what the suite's own
build compiled from the cache that ./dev named for the suite (CCACHE_DIR).
"""
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[1]
PROBE = "_drifting_lanterns_number_probe"

pytestmark = pytest.mark.skipif(os.environ.get("DL_DEV_TESTS") != "1",
                                reason="set DL_DEV_TESTS=1 to run ./dev in a fresh copy (a full build)")


def dev(project, *args):
    done = subprocess.run(["./dev", *args], cwd=project, capture_output=True, text=True, timeout=900)
    assert done.returncode == 0, done.stderr[-3000:]
    return done, [line for line in done.stderr.splitlines() if line.startswith("dev: ")]


def installed(project, pattern):
    return sorted((project / ".venv" / "lib").glob(f"python3.12/site-packages/{pattern}"))


@pytest.fixture(scope="module")
def project(tmp_path_factory):
    """The project's files as a clone would have them, without environments or builds."""
    copy = tmp_path_factory.mktemp("fresh") / "project"
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, capture_output=True, text=True, check=True).stdout
    for name in filter(None, listed.split("\0")):
        if (ROOT / name).is_file():
            (copy / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(ROOT / name, copy / name)
    return copy


def test_setup_says_each_stage_and_skips_an_unchanged_reinstall(project):
    first, stages = dev(project, "main", "--help")
    assert first.stdout.startswith("usage: python -m simhost demo")
    assert [s.split()[1] for s in stages] == ["creating", "upgrading", "installing", "building", "built", "starting"]
    [module] = installed(project, "Drifting_Lanterns.*.so")
    built = module.stat().st_mtime_ns

    _, stages = dev(project, "main", "--help")
    assert stages == ["dev: .venv is up to date: nothing changed since its last install", "dev: starting the tour"]
    assert module.stat().st_mtime_ns == built

    # A changed source is installed again.
    with open(project / "simhost" / "table" / "wheel.py", "a") as f:
        f.write("# changed\n")
    _, stages = dev(project, "main", "--help")
    assert any(s.startswith("dev: building both modules") for s in stages)


def test_the_main_install_never_holds_test_only_modules(project):
    # A build folder and an environment left as a test build leaves them: the probe module
    # installed, and the test option on in the main build folder's cache.
    python = project / ".venv" / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "--quiet", "--no-build-isolation", ".",
                    "--config-settings=cmake.define.DL_TEST_PROBES=ON"],
                   cwd=project, env={**os.environ, "CCACHE_BASEDIR": str(project)},  # as ./dev sets it
                   check=True, capture_output=True, timeout=900)
    assert installed(project, f"{PROBE}*.so")

    dev(project, "main", "--help")
    assert installed(project, f"{PROBE}*.so") == []
    [cache] = (project / "build" / "main").glob("*/CMakeCache.txt")
    assert "DL_TEST_PROBES:BOOL=OFF" in cache.read_text()
    done = subprocess.run([str(python), "-c", f"import {PROBE}"], capture_output=True, text=True)
    assert done.returncode != 0 and "No module named" in done.stderr


if __name__ == "__main__":
    sys.exit(pytest.main([__file__, "-v"]))
