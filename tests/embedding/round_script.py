"""One round of the restarting host (restarting_host.c): imports both modules in the
interpreter it has just started, calls functions of each through every path that keeps
objects across calls, and prints what they gave. `strategy_figures` is also run by the test
in its own interpreter, for the figures every round must print."""
import contextlib
import io
import json
import os
import random
import sys


def strategy_figures(dl, folder):
    """Figures of the strategy module's functions, each path's caches filled afresh."""
    import Percentages

    saved_source, saved_simulator = Percentages.spin_wheel, dl.Drifting_Lanterns_Simulator
    figures = {}
    try:
        rng = random.Random(7)
        Percentages.spin_wheel = lambda: rng.randint(0, 36)
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            figures["estimate"] = dl.Drifting_Lanterns_Percentage(1, 100, 10, 50, "host", False)
            figures["conservative"] = dl.step_after_conservative(40, 1.5)
        figures["printed"] = printed.getvalue().splitlines()
        figures["rules"] = [dl.bet_amount_per_step(4), dl.profit_per_step(5, 3), dl.profit_per_step(4, 5)]
        # Amounts beyond the fast loop's machine numbers take the general loop (built-in round).
        figures["simulator, large ints"] = dl.Drifting_Lanterns_Simulator(2**70, 100 * 2**70, 10 * 2**70, 50 * 2**70)
        # A simulator bound in the namespace by the host is called by name for every game.
        games = []
        dl.Drifting_Lanterns_Simulator = lambda *amounts: games.append(amounts) or "yes"
        figures["estimate, rebound simulator"] = dl.Drifting_Lanterns_Percentage(0.5, 200, 20, 100, "host", True)
        figures["games"] = len(games)
    finally:
        Percentages.spin_wheel, dl.Drifting_Lanterns_Simulator = saved_source, saved_simulator
    form = os.path.join(folder, "form_data.txt")
    with open(form, "w") as file:
        json.dump({"Drifting_Lanterns_option": "DL NO FTW", "option_menu_mode": "Conservative"}, file)
    figures["saved form"] = dl.process_data(dl.read_data_from_file(form))
    return figures


def installer_figures(folder, frontend):
    """Imports the installer with its front end in `folder` (a copy of `frontend`) and calls
    one of its functions."""
    for name in ("index.html", "scripts.js"):
        with open(os.path.join(frontend, name), "rb") as source, open(os.path.join(folder, name), "wb") as copy:
            copy.write(source.read())
    sys._MEIPASS = folder
    try:
        with contextlib.redirect_stdout(io.StringIO()):
            import Add_strategy_Drifting_Lanterns as installer
    finally:
        del sys._MEIPASS
    with open(os.path.join(folder, "index.html")) as page:
        patched = "Drifting_Lanterns_option" in page.read()
    note = os.path.join(folder, "note.txt")
    with open(note, "w") as file:
        file.write("a\nanchor\nb\n")
    installer.add_code_after_line(note, "\nadded\n", "anchor")
    with open(note) as file:
        return {"patched": patched, "inserted": file.read()}


if __name__ == "__main__":
    # The interpreter's C accelerators of datetime and decimal cannot be loaded again after a
    # restart: Python 3.12.1 aborts with a double free in the second round even without our
    # modules (CPython issue 118608). The pure Python datetime stands in for every round.
    sys.modules["_datetime"] = None
    round_folder = os.path.join(os.environ["ROUND_FOLDER"], str(ROUND))  # noqa: F821 (set by the host)
    os.makedirs(round_folder)
    import Drifting_Lanterns as dl

    figures = strategy_figures(dl, round_folder)
    del sys.modules["Drifting_Lanterns"]
    import Drifting_Lanterns as again

    figures["same module on a repeated import"] = again is dl
    figures.update(installer_figures(round_folder, os.environ["FRONTEND"]))
    print(f"round {ROUND}: {json.dumps(figures, default=str)}", flush=True)  # noqa: F821
