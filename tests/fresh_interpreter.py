"""Running code in a fresh interpreter with the fake host modules on the path: to the end,
or until it is interrupted."""
import os
import signal
import subprocess
import sys
import time
from dataclasses import dataclass

FAKES = os.path.join(os.path.dirname(__file__), "fakes")


def environment(env=None, path=()):
    """This process's environment with `path` and the fake host first on the module path,
    then updated with `env`."""
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        filter(None, [*map(str, path), FAKES, environment.get("PYTHONPATH")]))
    environment.update(env or {})
    return environment


def run_python(code, *, env=None, cwd=None, path=(), prefix=(), timeout=120):
    """Runs `code` in a fresh interpreter (started through the command `prefix`, if any)
    with the folders of `path`, then the fake host, on the module path."""
    return subprocess.run([*prefix, sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment(env, path), cwd=cwd, timeout=timeout)


@dataclass
class Interrupted:
    out: str  # what the child printed after its line "started"
    seconds: float  # from the signal to the child's end


def default_sigint():
    """For a child process: Ctrl-C as an interpreter started from a terminal has it, even
    when this one was started with SIGINT ignored (in the background of a script), which a
    child inherits and keeps."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def interrupt_python(code, *, after, env=None, timeout=20, signum=signal.SIGINT):
    """Runs `code` in a fresh interpreter with the fake host on the path. The code prints the
    line "started" once it is under way; `after` seconds later, with the child still running,
    it is sent `signum` (a Ctrl-C unless told otherwise)."""
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True,
                             env=environment(env), preexec_fn=default_sigint)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(after)
        assert child.poll() is None, "the child ended before the signal"
        sent = time.monotonic()
        child.send_signal(signum)
        out, _ = child.communicate(timeout=timeout)
        return Interrupted(out, time.monotonic() - sent)
    finally:
        child.kill()
        child.wait()
