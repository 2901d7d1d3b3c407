"""./dev clean removes what setup and the commands made in the project, and nothing else."""
import shutil
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
MADE = [".venv/bin", ".venv-sanitize", ".venv-lint", "build/test", "simhost-data/charts", ".pytest_cache",
        ".mypy_cache", ".hypothesis", "simhost/__pycache__", "tests/live/__pycache__"]
KEPT = ["simhost/table", "tests/live", ".git/objects/__pycache__", "notes"]


def test_clean_removes_what_setup_and_the_commands_made(tmp_path):
    shutil.copy2(ROOT / "dev", tmp_path / "dev")
    for folder in MADE + KEPT:
        (tmp_path / folder).mkdir(parents=True, exist_ok=True)
        (tmp_path / folder / "file").write_text("x")
    done = subprocess.run(["./dev", "clean"], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert [f for f in MADE if (tmp_path / f).exists()] == []
    assert [f for f in KEPT if not (tmp_path / f / "file").exists()] == []
    assert done.stderr.startswith("dev: removed: .venv .venv-sanitize .venv-lint build simhost-data")
