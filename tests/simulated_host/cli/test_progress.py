"""The progress bar of long work on a terminal."""
import io

from simhost.cli.progress import Bar, Progress, StagesBar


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


def test_stages_bar_names_the_stage_and_its_own_share_within_the_width():
    out = Terminal(tty=True)
    bar = StagesBar(out, width=80, unit="goals tried", delay=0.0)
    bar(2, 11, "Drifting Lanterns (Conservative mode)", 250, 1000)
    assert out.getvalue() == ("\r\x1b[2K  3 of 11: Drifting Lanterns (Conservative mode)  "
                              "[#####...............]  25%")
    narrow = Terminal(tty=True)
    StagesBar(narrow, width=40, delay=0.0)(2, 11, "Drifting Lanterns (Conservative mode)", 250, 1000)
    drawn = narrow.getvalue().rsplit("\r\x1b[2K", 1)[1]
    assert drawn == "  3 of 11: Drifting Lanterns (Co…   25%" and len(drawn) == 39
    bar(0, 2, "Flat", 35)  # a size not known: a count
    assert out.getvalue().endswith("\r\x1b[2K  1 of 2: Flat  35 goals tried")
    bar.close()
    assert out.getvalue().endswith("\r\x1b[2K")
    piped = Terminal(tty=False)
    StagesBar(piped, width=80, delay=0.0)(0, 1, "Flat", 1, 2)
    assert piped.getvalue() == ""


def test_what_is_printed_during_an_estimate_goes_above_its_bar():
    out = Terminal(tty=True)
    progress = Progress(out)
    progress.start("simulating")
    with progress.above():
        print("Please wait while calculating the probability ...")
    progress.finish(1)
    # The bar is erased before the line, drawn again under it, and erased at the end.
    assert out.getvalue().endswith("\r\x1b[2KPlease wait while calculating the probability ...\n"
                                   "\r\x1b[2K  simulating  [" + "." * 30 + "] 0/10,000 games\r\x1b[2K")
