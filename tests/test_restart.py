"""A host that finalizes its embedded interpreter and starts another in the same process:
each new interpreter loads both modules afresh, while two interpreters alive at once still
cannot share them."""
import contextlib
import io
import json
import os
import shlex
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

from fresh_interpreter import FAKES

HERE = Path(__file__).resolve().parent
EMBEDDING = HERE / "embedding"
FRONTEND = HERE.parent / "frontend"
MODULES = ["Drifting_Lanterns", "Add_strategy_Drifting_Lanterns"]
ROUNDS = 3

sys.path.insert(0, str(EMBEDDING))
from round_script import installer_figures, strategy_figures  # noqa: E402

sys.path.remove(str(EMBEDDING))


def compiler():
    configured = shlex.split(sysconfig.get_config_var("CC") or "")
    for candidate in configured[:1] + ["cc", "gcc", "clang"]:
        path = shutil.which(candidate)
        if path:
            return path
    pytest.skip("no C compiler to build the embedding host with")


def build_host(folder: Path) -> Path:
    """The restarting host, built against the interpreter that runs the tests."""
    config = Path(sys.base_prefix) / "bin" / f"python{sys.version_info.major}.{sys.version_info.minor}-config"
    if not config.exists():
        pytest.skip(f"no {config.name} to build the embedding host with")
    flags = subprocess.run([str(config), "--cflags", "--ldflags", "--embed"], capture_output=True,
                           text=True, check=True).stdout.split()
    host = folder / "restarting_host"
    built = subprocess.run([compiler(), str(EMBEDDING / "restarting_host.c"), "-o", str(host), *flags],
                           capture_output=True, text=True)
    assert built.returncode == 0, built.stderr
    return host


def expected_figures(dl, folder: Path) -> dict:
    """What every round must print: the same calls made in this interpreter."""
    figures = strategy_figures(dl, str(folder))
    figures["same module on a repeated import"] = True
    with contextlib.redirect_stdout(io.StringIO()):
        import Add_strategy_Drifting_Lanterns as installer
    note = folder / "note.txt"
    note.write_text("a\nanchor\nb\n")
    installer.add_code_after_line(str(note), "\nadded\n", "anchor")
    figures.update(patched=True, inserted=note.read_text())
    return json.loads(json.dumps(figures, default=str))


def test_each_interpreter_of_a_restarting_host_loads_both_modules_afresh(dl, tmp_path):
    host = build_host(tmp_path)
    rounds = tmp_path / "rounds"
    rounds.mkdir()
    module_folder = os.path.dirname(dl.__file__)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([module_folder, FAKES]), PYTHONHOME=sys.base_prefix,
               ROUND_FOLDER=str(rounds), FRONTEND=str(FRONTEND))
    done = subprocess.run([str(host), str(EMBEDDING / "round_script.py"), str(ROUNDS), *MODULES],
                          capture_output=True, text=True, env=env, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr

    expected = expected_figures(dl, tmp_path)
    lines = done.stdout.splitlines()
    for round_ in range(1, ROUNDS + 1):
        figures, *refusals, finalized = lines[:4]
        del lines[:4]
        label, _, printed = figures.partition(": ")
        assert label == f"round {round_}"
        assert json.loads(printed) == expected
        assert refusals == [f"round second interpreter: {m} refused" for m in MODULES]
        assert finalized == f"round {round_} finalized"
    assert lines == []
