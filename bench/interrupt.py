"""How soon a solve stops on Ctrl-C, for the benchmarks: a child started with a command that
prints "ready" just before its solve, then a JSON line with "stopped" (the time it stopped
on KeyboardInterrupt) or "finished"."""
import json
import signal
import subprocess
import time


def latency(command, delay):
    """Sends SIGINT `delay` seconds into the child's solve: the seconds until it stopped (None
    when it finished first)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline().strip() == "ready"
    time.sleep(delay)
    sent = time.time()
    process.send_signal(signal.SIGINT)
    out = json.loads(process.stdout.readline())
    process.wait()
    return out["stopped"] - sent if "stopped" in out else None
