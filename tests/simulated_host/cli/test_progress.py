"""The progress bar of long work on a terminal."""
import io

from simhost.cli.progress import Bar


class Terminal(io.StringIO):
    def __init__(self, tty):
        super().__init__()
        self.tty = tty

    def isatty(self):
        return self.tty


def test_bar_shows_only_work_that_lasts_and_only_on_a_terminal():
    now = [0.0]
    out = Terminal(tty=True)
    bar = Bar(out, "solving", delay=1.0, clock=lambda: now[0])
    bar(10, 100)
    assert out.getvalue() == ""  # quick work shows nothing
    now[0] = 1.5
    bar(50, 100)
    assert out.getvalue() == "\r\x1b[2K  solving  [" + "#" * 15 + "." * 15 + "] 50/100"
    bar(70, 2 ** 64 - 2)  # a size not known yet: a count without a bar
    assert out.getvalue().endswith("\r\x1b[2K  solving  [" + "?" * 30 + "] 70")
    bar.close()
    assert out.getvalue().endswith("\r\x1b[2K")

    piped = Terminal(tty=False)
    bar = Bar(piped, "solving", delay=0.0, clock=lambda: now[0])
    bar(50, 100)
    bar.close()
    assert piped.getvalue() == ""
