"""The sample front end, before and after the installer's run, in a real browser: headless
Chromium from the system's package, driven by Playwright, the page served on 127.0.0.1."""
import contextlib
import functools
import http.server
import shutil
import threading

import pytest
from playwright.sync_api import sync_playwright

from installer_support import run_import

STRATEGY = "#option_menu_strategy"
CONTAINER = "#option_menu_DL_container"
MENU = "#Drifting_Lanterns_option"
GOLDEN_POCKET = "#seekYourGoldenPocket_container"
GOLDEN_POCKET_INPUT = "#seekYourGoldenPocket_center_input"


def chromium_executable() -> str:
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    pytest.fail("Chromium is missing: `./dev test` installs Debian's chromium package (as root)")


@pytest.fixture(scope="module")
def browser():
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=chromium_executable(), headless=True)
        yield browser
        browser.close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


@contextlib.contextmanager
def served(folder):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(folder)))
    thread = threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_port}/index.html"
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


@contextlib.contextmanager
def opened(browser, folder):
    """The page at `folder`, loaded; fails the test on any script error it raised."""
    page = browser.new_page()
    errors = []
    page.on("pageerror", lambda error: errors.append(str(error)))
    page.on("console", lambda message: message.type == "error" and errors.append(message.text))
    with served(folder) as url:
        page.goto(url)
        page.wait_for_load_state("load")
        yield page
    page.close()
    assert errors == []


def required(page, selector) -> str | None:
    return page.get_attribute(selector, "required")


def form_is_valid(page) -> bool:
    return page.eval_on_selector("#strategy_form", "form => form.checkValidity()")


@pytest.fixture
def patched(host):
    assert run_import(host).lines == []
    return host


def test_option_menu_follows_the_strategy(browser, patched):
    with opened(browser, patched) as page:
        strategies = page.eval_on_selector_all(f"{STRATEGY} option", "os => os.map(o => o.value)")
        assert strategies[strategies.index("Crown Meridian") + 1] == "Drifting Lanterns"
        options = page.eval_on_selector_all(
            f"{MENU} option", "os => os.map(o => [o.value, o.textContent, o.disabled])")
        assert options == [
            ["", "Option after the third progression:", True],
            ["DL FTW", "F.T.W. Side", False],
            ["DL NO FTW", "Follow The Opposite Side", False],
        ]
        assert page.get_attribute(MENU, "name") == "Drifting_Lanterns_option"

        # Hidden at load, and not required.
        assert page.is_hidden(CONTAINER)
        assert required(page, MENU) is None

        page.select_option(STRATEGY, "Drifting Lanterns")
        assert page.is_visible(CONTAINER)
        assert required(page, MENU) == "required"
        assert page.input_value(MENU) == ""
        assert not form_is_valid(page)  # the prompt cannot be sent
        page.select_option(MENU, "DL NO FTW")
        assert form_is_valid(page)

        for other in ("Crown Meridian", "Seek Your Golden Pocket", "Tiles"):
            page.select_option(STRATEGY, other)
            assert page.is_hidden(CONTAINER)
            assert required(page, MENU) is None
            assert page.input_value(MENU) == ""
            assert page.eval_on_selector(MENU, "menu => menu.selectedIndex") == 0
            page.select_option(STRATEGY, "Drifting Lanterns")
            page.select_option(MENU, "DL FTW")
            assert page.input_value(MENU) == "DL FTW"


def test_hidden_at_load_whatever_the_strategy_shows(browser, patched):
    page_file = patched / "index.html"
    page_file.write_text(page_file.read_text().replace(
        '<option value="Drifting Lanterns">', '<option value="Drifting Lanterns" selected>'))
    with opened(browser, patched) as page:
        assert page.input_value(STRATEGY) == "Drifting Lanterns"
        assert page.is_hidden(CONTAINER)


@pytest.mark.parametrize("patch", [False, True], ids=["as shipped", "patched"])
def test_golden_pocket_menu_still_works(browser, host, patch):
    if patch:
        run_import(host)
    with opened(browser, host) as page:
        offered = page.eval_on_selector_all(f"{STRATEGY} option", "os => os.map(o => o.value)")
        assert ("Drifting Lanterns" in offered) == patch
        assert page.is_hidden(GOLDEN_POCKET)
        page.select_option(STRATEGY, "Seek Your Golden Pocket")
        assert page.is_visible(GOLDEN_POCKET)
        assert required(page, GOLDEN_POCKET_INPUT) == "required"
        page.fill(GOLDEN_POCKET_INPUT, "17")
        page.select_option(STRATEGY, "Crown Meridian")
        assert page.is_hidden(GOLDEN_POCKET)
        assert required(page, GOLDEN_POCKET_INPUT) is None
        assert page.input_value(GOLDEN_POCKET_INPUT) == ""
