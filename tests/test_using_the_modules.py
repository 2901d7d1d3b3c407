"""The installed modules used from Python outside a host, as the README shows it."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

README = Path(__file__).resolve().parents[1] / "README.md"


def python(code, cwd):
    # The project's environment as a user has it: no recording stand-ins on the path.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=120)


def readme_example():
    section = README.read_text().split("## Using the modules from Python", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_readmes_three_lines_estimate_with_the_simulated_host(tmp_path):
    code = readme_example()
    assert len(code.splitlines()) == 3
    done = python(code, tmp_path)
    assert done.returncode == 0, done.stderr
    waiting, percentage = done.stdout.splitlines()
    assert waiting == "Please wait while calculating the probability ..."
    assert 0 < float(percentage) < 100


@pytest.mark.parametrize("code, returncode, expected", [
    ("import Drifting_Lanterns", 1, r"ModuleNotFoundError: No module named 'Rotaplay'"),
    # Outside a host folder the installer names the two files it did not find, and the
    # import itself succeeds.
    ("import Add_strategy_Drifting_Lanterns", 0,
     r"(?s)An error occurred: .*index\.html.*An error occurred: .*scripts\.js"),
])
def test_importing_outside_a_host_does_what_the_readme_says(tmp_path, code, returncode, expected):
    done = python(code, tmp_path)
    assert done.returncode == returncode
    assert re.search(expected, done.stdout + done.stderr)
