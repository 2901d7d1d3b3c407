"""Helpers of the installer's tests: the sample front end, the expected patched files,
and runs of the installer's import in fresh processes (its run happens once per process)."""
import contextlib
import io
import json
import os
import shutil
import sys
from dataclasses import dataclass
from pathlib import Path

from fresh_interpreter import run_python

ROOT = Path(__file__).resolve().parents[2]
FRONTEND = ROOT / "frontend"
DATA = Path(__file__).resolve().parent / "data"
MODULE = "Add_strategy_Drifting_Lanterns"


def import_installer():
    """The installer module, imported with its import-time run kept off the test's output
    (in this process it looks for a front end beside the installed module and finds none)."""
    if MODULE not in sys.modules:
        with contextlib.redirect_stdout(io.StringIO()):
            __import__(MODULE)
    return sys.modules[MODULE]


def platform_text(text: str) -> bytes:
    """What the installer writes for `text`: UTF-8 with the platform's line end."""
    return text.replace("\n", os.linesep).encode()


def expected(name: str) -> bytes:
    """A checked-in patched file as this platform's installer writes it."""
    return platform_text((DATA / name).read_text(encoding="utf-8"))


@dataclass
class Run:
    lines: list[str]
    namespace: list[str]
    values: dict[str, str]


def module_file() -> Path:
    return Path(import_installer().__file__)


def run_import(module_folder: Path, meipass: Path | None = None, imports: int = 1) -> Run:
    """Imports the installer copied into `module_folder` in a new process, with `sys._MEIPASS`
    set to `meipass` when given, `imports` times; returns what it printed and its namespace."""
    script = f"""
import json, sys
{"sys._MEIPASS = " + repr(str(meipass)) if meipass is not None else ""}
print("--- import")
for _ in range({imports}):
    sys.modules.pop({MODULE!r}, None)
    import {MODULE} as m
print("--- namespace")
assert m.__file__.startswith({str(module_folder)!r}), m.__file__
names = [n for n in vars(m) if not n.startswith("__")]
print(json.dumps([names, {{n: getattr(m, n) for n in names if isinstance(getattr(m, n), str)}}]))
"""
    done = run_python(script, path=[module_folder], cwd=module_folder, timeout=60)
    assert done.returncode == 0, done.stderr
    out = done.stdout.split("\n")
    start, end = out.index("--- import"), out.index("--- namespace")
    names, values = json.loads(out[end + 1])
    return Run(lines=out[start + 1:end], namespace=names, values=values)
