"""Fixtures of the installer's tests."""
import shutil
from pathlib import Path

import pytest

from installer_support import FRONTEND, module_file


@pytest.fixture
def host(tmp_path) -> Path:
    """A host folder: a copy of the sample front end with the installer module beside it."""
    folder = tmp_path / "host"
    shutil.copytree(FRONTEND, folder, ignore=shutil.ignore_patterns(".*"))
    shutil.copy2(module_file(), folder)
    return folder
