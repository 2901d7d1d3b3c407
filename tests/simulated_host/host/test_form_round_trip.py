"""The strategy form through the served front end in headless Chromium: the installer's menu
is chosen and submitted, the host saves the form where the plug-in reads it, and a game
started with `number` 0 plays the submitted choice."""
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from ..cli.test_cli import ROOT
from ..conftest import built
from .test_end_to_end import play

playwright_api = pytest.importorskip("playwright.sync_api")


def chromium_executable():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    pytest.fail("Chromium is missing: `./dev test` installs Debian's chromium package (as root)")


@pytest.fixture
def served_front_end(tmp_path):
    """`python -m simhost frontend` on a free port; yields its address and its APPDATA."""
    if not (ROOT / "frontend" / "index.html").exists():
        pytest.skip("needs the sample front end in frontend/ (not on this branch yet)")
    appdata = tmp_path / "appdata"
    env = dict(os.environ, PYTHONPATH=str(ROOT), APPDATA=str(appdata))
    server = subprocess.Popen([sys.executable, "-m", "simhost", "frontend", "--port", "0", "--data",
                               str(tmp_path / "data")], cwd=tmp_path, env=env, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        lines = []
        for line in server.stdout:
            lines.append(line)
            if line.startswith("Serving the front end at "):
                break
        else:
            pytest.fail(f"the front end was not served: {''.join(lines)} {server.stderr.read()}")
        assert not any(line.startswith("installer:") for line in lines), lines  # every snippet landed
        if "Drifting_Lanterns_option" not in (tmp_path / "data" / "frontend" / "index.html").read_text():
            pytest.skip("needs the installer Add_strategy_Drifting_Lanterns (not built on this branch yet)")
        yield line.split()[5], appdata
    finally:
        server.terminate()
        server.wait(timeout=30)


def test_submitted_form_is_what_a_number_0_game_plays(served_front_end, plugin, tmp_path, monkeypatch):
    url, appdata = served_front_end
    with playwright_api.sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=chromium_executable(), headless=True)
        try:
            page = browser.new_page()
            errors = []
            page.on("pageerror", lambda error: errors.append(str(error)))
            page.goto(url)
            assert page.is_hidden("#option_menu_DL_container")
            page.select_option("#option_menu_strategy", "Drifting Lanterns")
            page.select_option("#Drifting_Lanterns_option", "DL NO FTW")
            page.select_option("#option_menu_mode", "Conservative")
            with page.expect_navigation():
                page.click("button[type=submit]")
            assert "Strategy form saved" in page.inner_text("h1")
            assert errors == []
        finally:
            browser.close()

    form = Path(appdata) / "Marrowfield_Roulette" / "form_data.txt"
    saved = json.loads(form.read_text())
    assert {k: saved[k] for k in ("option_menu_strategy", "Drifting_Lanterns_option", "option_menu_mode")} == {
        "option_menu_strategy": "Drifting Lanterns", "Drifting_Lanterns_option": "DL NO FTW",
        "option_menu_mode": "Conservative"}
    assert built(lambda: plugin.process_data(plugin.read_data_from_file(str(form)))) == (
        "DL NO FTW", "Conservative")

    monkeypatch.setenv("APPDATA", str(appdata))
    from_form = play(plugin, tmp_path / "form", seed=5, base_unit=1, number=0)[1]
    assert form.read_text() == ""  # the game consumed the form
    chosen = play(plugin, tmp_path / "chosen", seed=5, base_unit=1, number=["DL NO FTW", "Conservative"])[1]
    other = play(plugin, tmp_path / "other", seed=5, base_unit=1, number=["DL FTW", "Conservative"])[1]
    assert from_form.ledger_after == chosen.ledger_after != other.ledger_after
