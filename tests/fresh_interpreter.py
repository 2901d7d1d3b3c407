"""Running code in a fresh interpreter with the fake host modules on the path."""
import os
import subprocess
import sys

FAKES = os.path.join(os.path.dirname(__file__), "fakes")


def run_python(code, *, env=None, cwd=None):
    """Runs `code` in a fresh interpreter with the fake host on the path."""
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(filter(None, [FAKES, environment.get("PYTHONPATH")]))
    environment.update(env or {})
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment, cwd=cwd, timeout=120)
