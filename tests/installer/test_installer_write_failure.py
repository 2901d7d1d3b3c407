"""A rewrite that fails leaves the original file as it was and no new file behind."""
import os
import shutil
import subprocess
import sys

import pytest

from fresh_interpreter import run_python
from installer_support import FRONTEND, module_file


resource = pytest.importorskip("resource", reason="file-size limits are a POSIX feature")

ANCHOR = "seekGoldenPocketInput.value = \"\";"


def run_child(folder, body: str, limit: int | None = None, drop_privileges: bool = False,
              env: dict[str, str] | None = None):
    """Runs `body` in a new process with the installer in `folder` importable, under a
    file-size limit of `limit` bytes if given; returns the lines it printed."""
    script = f"""
import resource, sys
if {limit!r} is not None:
    resource.setrlimit(resource.RLIMIT_FSIZE, ({limit!r}, {limit!r}))
{body}
"""
    # Root may write anywhere; without these capabilities permissions hold for it too.
    prefix = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner"] if drop_privileges else []
    done = run_python(script, path=[folder], cwd=folder, prefix=prefix, env=env, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


def snapshot(folder):
    return {p.name: p.read_bytes() for p in folder.iterdir() if p.is_file()}


def test_file_size_limit_during_import_run(host):
    before = snapshot(host)
    # Each patched file is larger than the limit.
    limit = min(len(before["index.html"]), len(before["scripts.js"]))
    lines = run_child(host, "import Add_strategy_Drifting_Lanterns", limit=limit)
    assert lines == ["An error occurred: [Errno 27] File too large"] * 4
    assert snapshot(host) == before


def test_file_size_limit_during_direct_call(tmp_path):
    folder = tmp_path / "plain"
    folder.mkdir()
    shutil.copy2(module_file(), folder)
    # Not named scripts.js, which the import itself would patch.
    shutil.copy2(FRONTEND / "scripts.js", folder / "toggles.js")
    before = snapshot(folder)
    body = f"""
import contextlib, io
with contextlib.redirect_stdout(io.StringIO()):
    import Add_strategy_Drifting_Lanterns as m
m.add_code_after_three_lines("missing/scripts.js", m.code4, {ANCHOR!r})
m.add_code_after_three_lines("toggles.js", m.code4 * 400, {ANCHOR!r})
"""
    lines = run_child(folder, body, limit=64 * 1024)
    assert lines == [
        "An error occurred: [Errno 2] No such file or directory: 'missing/scripts.js'",
        "An error occurred: [Errno 27] File too large",
    ]
    assert snapshot(folder) == before


needs_unprivileged_writes = pytest.mark.skipif(
    os.geteuid() == 0 and shutil.which("setpriv") is None,
    reason="running as root without setpriv to drop the override of file permissions",
)


@needs_unprivileged_writes
def test_read_only_folder(host):
    folder = host
    before = snapshot(folder)
    folder.chmod(0o555)
    try:
        lines = run_child(folder, "import Add_strategy_Drifting_Lanterns",
                          drop_privileges=os.geteuid() == 0)
    finally:
        folder.chmod(0o755)
    assert len(lines) == 4
    assert all(line.startswith("An error occurred: [Errno 13] Permission denied: ") for line in lines)
    assert snapshot(folder) == before


@needs_unprivileged_writes
def test_read_only_file_is_not_replaced(host):
    page = host / "index.html"
    page.chmod(0o444)
    before = snapshot(host)
    lines = run_child(host, "import Add_strategy_Drifting_Lanterns", drop_privileges=os.geteuid() == 0)
    assert lines == [f"An error occurred: [Errno 13] Permission denied: {str(page)!r}"] * 2
    assert snapshot(host)["index.html"] == before["index.html"]
    assert snapshot(host)["scripts.js"] != before["scripts.js"]
    assert sorted(snapshot(host)) == sorted(before)


FAILING_FSYNC = """
#include <errno.h>
#ifdef __cplusplus
extern "C"
#endif
int fsync(int fd) { (void)fd; errno = EIO; return -1; }
"""


@pytest.fixture(scope="module")
def failing_fsync(tmp_path_factory):
    """The environment of a process in which every fsync fails with EIO: a small library,
    preloaded, that takes the place of the C library's fsync however it is reached."""
    compiler = next(filter(None, map(shutil.which, [os.environ.get("CC", "cc"), "gcc", "clang", "c++"])), None)
    if compiler is None or not sys.platform.startswith("linux"):
        pytest.skip("needs a C compiler and the dynamic loader's LD_PRELOAD")
    folder = tmp_path_factory.mktemp("failing_fsync")
    (folder / "failing_fsync.c").write_text(FAILING_FSYNC)
    library = folder / "failing_fsync.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-o", library, folder / "failing_fsync.c"], check=True)
    # After the libraries already preloaded (the sanitizers' runtime must stay first).
    return {"LD_PRELOAD": " ".join(filter(None, [os.environ.get("LD_PRELOAD"), str(library)]))}


def test_a_failing_fsync_leaves_every_file_as_it_was(host, failing_fsync):
    """The new content is flushed to the disk before it replaces the file: when that fails,
    the file stays whole and the temporary file is removed."""
    before = snapshot(host)
    body = f"""
import Add_strategy_Drifting_Lanterns as m
for insert in (m.add_code_after_line, m.add_code_after_two_lines, m.add_code_after_three_lines):
    insert("scripts.js", m.code4, {ANCHOR!r})
"""
    lines = run_child(host, body, env=failing_fsync)
    # The four insertions of the import's run, then the three calls.
    assert lines == ["An error occurred: [Errno 5] Input/output error"] * 7
    assert snapshot(host) == before
