"""The odds page in a real browser: headless Chromium from the system's package, driven by
Playwright, against the front end's server on 127.0.0.1 with the real engine."""
import json
import re
import shutil
import threading

import drifting_lanterns_odds
import pytest

from simhost import check
from simhost.analysis import comparison
from simhost.table import Catalog, figures
from simhost.web import frontend

from ..cli.test_cli import ROOT
from ..host.test_form_round_trip import chromium_executable
from simhost.web.workers import Workers

from .test_odds_api import SLOW_GAME, ask, held, in_background, started  # noqa: F401 (a fixture)

playwright_api = pytest.importorskip("playwright.sync_api")

ARTIFACTS = ROOT / "build" / "artifacts"  # the screenshot is kept here for people to look at
WAIT_MS = 120_000  # a bound for a failing page, not a speed target


@pytest.fixture(scope="module")
def browser():
    with playwright_api.sync_playwright() as playwright:
        launched = playwright.chromium.launch(executable_path=chromium_executable(), headless=True)
        yield launched
        launched.close()


@pytest.fixture
def server(tmp_path):
    """The sample front end with the link to the odds page, served as `simhost frontend` does."""
    site = tmp_path / "site"
    shutil.copytree(frontend.sample_folder(), site)
    frontend.link_odds_page(site / "index.html")
    with started(site, tmp_path / "form_data.txt") as made:
        yield made


def answered(message):
    """Chromium logs every answer of status 400 or more; a refusal (400), a superseded
    question (409) and a busy server (503) are answers the page expects."""
    return (message.location.get("url", "").split("/")[-1] in ("game", "grid", "comparison", "night", "strategy")
            and any(f"status of {status}" in message.text for status in (400, 409, 503)))


@pytest.fixture
def page(browser, server):
    """The odds page, loaded with its first figures shown; fails the test on a script error."""
    opened = browser.new_page(viewport={"width": 1280, "height": 900})
    errors = []
    opened.on("pageerror", lambda error: errors.append(str(error)))
    opened.on("console", lambda message: message.type == "error" and not answered(message)
              and errors.append(message.text))
    opened.goto(f"http://127.0.0.1:{server.server_address[1]}/odds/")
    opened.wait_for_selector("#game[data-state=ready]", timeout=WAIT_MS)
    yield opened
    opened.close()
    assert errors == []


def shown_setting(page):
    return json.loads(page.get_attribute("#game", "data-setting"))


def wait_for_game(page, **setting):
    """Waits until the figures shown are those of a game with these amounts."""
    page.wait_for_function(
        """want => { const g = document.getElementById("game");
                     if (g.dataset.state !== "ready") return false;
                     const s = JSON.parse(g.dataset.setting);
                     return Object.entries(want).every(([k, v]) => s[k] === v); }""",
        arg=setting, timeout=WAIT_MS)


def type_into(page, field, text):
    page.fill(f"#{field}", "")
    page.locator(f"#{field}").press_sequentially(text)


@pytest.mark.parametrize("typed, mode, limit, engine", [
    ({"base_unit": "0.5", "balance": "200", "goal": "20", "max_loss": "100"}, "Normal", {},
     ((0.5, 200, 20, 100), {"mode": "Normal"})),
    ({"base_unit": "2.5", "balance": "300", "goal": "30", "max_loss": "200"}, "Conservative",
     {"casino": "SimCasino", "table": "Roulette 1"},
     ((2.5, 300, 30, 200), {"mode": "Conservative", "table_max": 5000})),
])
def test_typed_amounts_show_the_engines_chance(page, typed, mode, limit, engine):
    page.select_option("#mode", mode)
    for field, text in {**typed, **limit}.items():
        type_into(page, field, text)
    wait_for_game(page, base_unit=engine[0][0], balance=engine[0][1], goal=engine[0][2],
                  max_loss=engine[0][3], mode=mode)
    odds = drifting_lanterns_odds.game_odds(*engine[0], **engine[1])
    assert float(page.get_attribute("#chance-goal", "data-value")) == odds.chance
    # Written as the command line writes them.
    assert page.inner_text("#chance-goal") == figures.chance(odds.chance)
    assert page.inner_text("#chance-loss_limit") == figures.chance(odds.loss_limit_chance)
    result = odds.expected_final_balance - engine[0][1]
    assert page.inner_text("#expected-result") == figures.money(result, "USD", signed=True)
    assert page.inner_text("#expected-time").startswith(figures.duration(25 * odds.expected_spins) + " (")
    assert page.is_visible("#chance-table_limit") == bool(limit)
    assert shown_setting(page)["table_max"] == engine[1].get("table_max")
    assert page.locator("#balances-chart rect.bar").count() >= 2


@pytest.mark.parametrize("field, text", [
    ("goal", "10.125"), ("base_unit", "0.015"), ("max_loss", "150"), ("balance", "lots"),
])
def test_a_refusal_is_shown_beside_its_field(page, field, text):
    type_into(page, field, text)
    page.wait_for_selector("#game[data-state=refused]", timeout=WAIT_MS)
    # In the words of the command line's check of the same amounts.
    with pytest.raises(check.Refused) as refused:
        check.game(Catalog.load(None), **{"base_unit": "1", "balance": "100", "goal": "10", "max_loss": "50",
                                          field: text})
    assert refused.value.field == field
    assert page.inner_text(f"#{field}-error") == refused.value.message
    assert page.get_attribute(f"#{field}", "aria-invalid") is not None
    assert all(page.inner_text(f"#{other}-error") == "" for other in ("base_unit", "balance", "goal", "max_loss")
               if other != field)
    # Mended, the refusal goes and the figures follow the new amounts.
    type_into(page, field, {"goal": "20", "base_unit": "2", "max_loss": "40", "balance": "120"}[field])
    page.wait_for_selector("#game[data-state=ready]", timeout=WAIT_MS)
    assert page.inner_text(f"#{field}-error") == ""
    assert page.get_attribute(f"#{field}", "aria-invalid") is None


def test_an_empty_amount_asks_for_it_without_a_refusal(page):
    page.fill("#goal", "")
    page.wait_for_function("document.getElementById('game-status').textContent.startsWith('Enter the goal')",
                           timeout=WAIT_MS)
    assert page.inner_text("#goal-error") == ""
    type_into(page, "goal", "15")
    wait_for_game(page, goal=15)


@pytest.mark.parametrize("last", ["base_unit", "goal"])
def test_a_game_above_the_cap_is_flagged_at_the_amount_changed_last(page, last):
    page.select_option("#mode", "Normal")
    amounts = {"balance": "100000", "max_loss": "100000", "goal": "10000", "base_unit": "0.01"}
    for field in [f for f in amounts if f != last] + [last]:
        type_into(page, field, amounts[field])
    page.wait_for_selector("#game[data-state=refused]", timeout=WAIT_MS)
    refusal = page.inner_text(f"#{last}-error")
    assert "cannot be worked out: it needs up to" in refusal and "choose a larger base unit" in refusal
    assert "goal 10,000 USD" in refusal and "base unit 0.01 USD" in refusal
    assert [f for f in amounts if page.get_attribute(f"#{f}", "aria-invalid") is not None] == [last]


def test_a_change_during_a_long_solve_drops_the_old_answer(page, server):
    failed = []
    page.on("requestfailed", lambda request: failed.append(request.url))
    page.select_option("#mode", "Normal")
    for field, text in (("balance", "5000"), ("goal", "500"), ("max_loss", "5000"), ("base_unit", "0.01")):
        type_into(page, field, text)
    # A game of some 96 million states (half a minute's solve): under way once the page says so.
    page.wait_for_function("document.getElementById('game-status').textContent === 'Solving…'", timeout=WAIT_MS)
    type_into(page, "base_unit", "1")
    wait_for_game(page, base_unit=1, balance=5000, goal=500, max_loss=5000)
    page.wait_for_function("document.getElementById('grid').dataset.state === 'ready'", timeout=WAIT_MS)
    # Once every solve has ended, the old one stopped by the server, what it would have
    # shown has not replaced the newer figures.
    for _ in range(WAIT_MS // 100):
        if server.latest.running() == 0:
            break
        page.wait_for_timeout(100)
    assert server.latest.cancelled["/api/game"] >= 1
    assert any(url.endswith("/api/game") for url in failed)  # the page aborted the older question
    odds = drifting_lanterns_odds.game_odds(1, 5000, 500, 5000, mode="Normal")
    assert shown_setting(page)["base_unit"] == 1
    assert float(page.get_attribute("#chance-goal", "data-value")) == odds.chance


def wait_for_cancelled(server, route):
    for _ in range(WAIT_MS // 100):
        if server.latest.cancelled[route]:
            return True
        threading.Event().wait(0.1)
    return False


def test_closing_the_page_stops_its_long_solve(browser, server):
    opened = browser.new_page()
    opened.goto(f"http://127.0.0.1:{server.server_address[1]}/odds/")
    opened.wait_for_selector("#game[data-state=ready]", timeout=WAIT_MS)
    opened.select_option("#mode", "Normal")
    for field, text in (("balance", "1000"), ("goal", "100"), ("max_loss", "500"), ("base_unit", "0.01")):
        type_into(opened, field, text)
    opened.wait_for_function("document.getElementById('game-status').textContent === 'Solving…'", timeout=WAIT_MS)
    opened.close()
    assert wait_for_cancelled(server, "/api/game")


def test_the_comparison_shows_the_engines_chance_for_each_system(page):
    page.select_option("#bet", "dozen")
    page.select_option("#wheel", "double")
    type_into(page, "goal", "20")
    page.wait_for_function(
        """() => document.getElementById("comparison").dataset.state === "ready"
                 && document.getElementById("comparison-setting").textContent.includes("dozen bets on a double")
                 && document.getElementById("comparison-setting").textContent.includes("goal 20 USD")""",
        timeout=WAIT_MS)
    row = page.locator('#comparison-table tr[data-system="Martingale"]')
    odds = drifting_lanterns_odds.strategy_odds("martingale", 1, 100, 20, 50, bet="dozen", wheel="double")
    assert row.locator("th").inner_text() == "Martingale"
    assert float(row.locator("td").first.get_attribute("data-value")) == odds.chance
    assert row.locator("td").first.inner_text() == figures.chance(odds.chance)
    assert row.locator("td").nth(4).inner_text() == figures.money(odds.expected_staked, "USD")
    assert page.inner_text("#comparison-table tr[data-system=\"Oscar's Grind\"] th") == "Oscar's Grind"
    chances = page.eval_on_selector_all("#comparison-table tbody td[data-value]", "cs => cs.map(c => Number(c.dataset.value))")
    # The best possible and every classic system, Labouchère and its reverse included.
    assert len(chances) == len(comparison.CLASSIC) + 1 and chances == sorted(chances, reverse=True)
    assert page.locator("#comparison-table tr[data-system=\"Reverse Labouchère\"]").count() == 1
    # Drifting Lanterns plays only the single-zero wheel: named, with the engine's reason.
    assert "Drifting Lanterns (Normal mode): not compared (" in page.inner_text("#comparison-skipped")
    assert "-1/19" in page.inner_text("#comparison-edge")
    # The single-zero wheel chosen again brings it in.
    page.select_option("#wheel", "single")
    page.wait_for_selector('#comparison-table tr[data-system="Drifting Lanterns (Conservative mode)"]', timeout=WAIT_MS)


def test_the_best_possible_heads_the_comparison_with_its_policy_drawn(page):
    type_into(page, "goal", "20")
    page.wait_for_function(
        """() => document.getElementById("comparison").dataset.state === "ready"
                 && document.getElementById("comparison-setting").textContent.includes("goal 20 USD")""",
        timeout=WAIT_MS)
    best = drifting_lanterns_odds.best_odds(1, 100, 20, 50)
    first = page.locator("#comparison-table tbody tr").first
    assert first.get_attribute("data-system") == "Best possible (any bet)"
    assert first.locator("td").first.inner_text() == figures.chance(best.chance)
    bold = drifting_lanterns_odds.strategy_odds("bold", 1, 100, 20, 50)
    assert f"Bold play {figures.chance(bold.chance / best.chance)}" in page.inner_text("#comparison-shares")
    assert page.locator("#policy-chart circle").count() >= len(best.stakes)


def test_the_heatmap_fills_and_the_page_reads_as_a_player_needs(page):
    page.wait_for_selector("#grid[data-state=ready]", timeout=WAIT_MS)
    page.wait_for_selector("#comparison[data-state=ready]", timeout=WAIT_MS)
    cells = page.eval_on_selector_all("#heat-cells g[data-chance]", "cs => cs.map(c => Number(c.dataset.chance))")
    assert len(cells) == 100 and all(0 < c < 1 for c in cells)
    goal = drifting_lanterns_odds.game_odds(1, 100, 5, 10, mode="Conservative").chance
    assert float(page.get_attribute("#cell-0-0", "data-chance")) == goal
    assert page.locator("#current-cell").get_attribute("width") != "0"
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    page.screenshot(path=str(ARTIFACTS / "odds-page.png"), full_page=True)
    # Money axes carry the currency.
    assert "Balance at the end of the game (USD)" in page.text_content("#balances-chart")
    heatmap = page.text_content("#heatmap")
    assert "Loss limit (USD)" in heatmap and "Goal (USD)" in heatmap and "50 USD" in heatmap


def test_keyboard_alone_reaches_every_field_in_order_with_visible_focus(page):
    page.focus("#base_unit")
    order = ["base_unit"]
    for _ in range(10):
        page.keyboard.press("Tab")
        order.append(page.evaluate("document.activeElement.id"))
    assert order == ["base_unit", "balance", "goal", "max_loss", "mode", "currency", "casino", "table",
                     "bet", "wheel", "when_short"]
    outline = page.evaluate("getComputedStyle(document.activeElement).outlineStyle")
    assert outline != "none"
    # Typing with the keyboard alone changes the figures.
    page.focus("#goal")
    page.keyboard.press("Control+A")
    page.keyboard.type("20")
    wait_for_game(page, goal=20)


def boxes(page, selector):
    return page.eval_on_selector_all(selector, """es => es.map(e => { const b = e.getBoundingClientRect();
                                                                  return [b.left, b.top, b.right, b.bottom]; })""")


def test_a_narrow_window_reads_top_to_bottom_with_the_figures_in_view(browser, server):
    narrow = browser.new_page(viewport={"width": 390, "height": 800})
    narrow.goto(f"http://127.0.0.1:{server.server_address[1]}/odds/")
    narrow.wait_for_selector("#grid[data-state=ready]", timeout=WAIT_MS)
    narrow.wait_for_selector("#comparison[data-state=ready]", timeout=WAIT_MS)
    tops = [narrow.eval_on_selector(s, "e => [e.getBoundingClientRect().top, e.getBoundingClientRect().bottom]")
            for s in ("#setting", "#game", "#comparison", "#grid")]
    assert all(above[1] <= below[0] for above, below in zip(tops, tops[1:]))
    assert narrow.evaluate("document.documentElement.scrollWidth <= window.innerWidth")
    # Typing in the form's last amount, the figures of the game typed stay in view.
    narrow.locator("#max_loss").scroll_into_view_if_needed()
    type_into(narrow, "max_loss", "60")
    wait_for_game(narrow, max_loss=60)
    [summary] = boxes(narrow, "#summary")
    assert summary[1] >= 0 and summary[3] <= 800 and boxes(narrow, "#max_loss")[0][1] >= summary[3]
    odds = drifting_lanterns_odds.game_odds(1, 100, 10, 60, mode="Conservative")
    assert narrow.inner_text("#summary-goal") == figures.chance(odds.chance)
    # The systems' table scrolls inside its panel; its caption wraps within the window.
    [caption] = boxes(narrow, "#comparison-caption")
    assert caption[2] <= 390
    assert narrow.eval_on_selector(".scroll", "e => e.scrollWidth > e.clientWidth")
    # Axis labels of the charts never run into each other.
    for selector in ("#heatmap text.tick.x", "#balances-chart text.tick.x", "#heatmap text.tick.y"):
        placed = sorted(boxes(narrow, selector))
        assert len(placed) >= 2
        vertical = selector.endswith(".y")
        assert all((a[3] <= b[1] if vertical else a[2] <= b[0]) for a, b in zip(sorted(placed, key=lambda r: r[1]) if vertical else placed,
                                                                           (sorted(placed, key=lambda r: r[1]) if vertical else placed)[1:]))
    goal_axis = narrow.eval_on_selector_all("#heatmap text.axis-label", """es => es.filter(e => e.textContent.startsWith("Goal"))
        .map(e => e.getBoundingClientRect().right)""")
    assert goal_axis[0] <= min(box[0] for box in boxes(narrow, "#heatmap text.tick.y"))
    marks = sorted(boxes(narrow, "#balances-chart text.marker-label"))
    assert all(a[2] <= b[0] or a[3] <= b[1] or b[3] <= a[1] for a, b in zip(marks, marks[1:]))
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    narrow.screenshot(path=str(ARTIFACTS / "odds-page-narrow.png"), full_page=True)
    narrow.close()


def test_the_comparison_shows_one_progress_in_systems_and_in_each_systems_work(page):
    page.wait_for_selector("#comparison[data-state=ready]", timeout=WAIT_MS)
    # Every progress line the page is given, as it draws it (a script's functions are the
    # window's, looked up at each call).
    page.evaluate("""() => { window.seen = []; const draw = window.showProgress;
        window.showProgress = (progress) => { draw(progress);
            window.seen.push(document.getElementById("comparison-status").textContent); }; }""")
    type_into(page, "goal", "25")
    page.wait_for_function("""() => document.getElementById("comparison").dataset.state === "ready"
                              && document.getElementById("comparison-setting").textContent.includes("goal 25 USD")""",
                           timeout=WAIT_MS)
    seen = page.evaluate("window.seen")
    names = [choice.label for choice in comparison.ALL]
    pattern = re.compile(rf"Solving system (\d+) of {len(names)}: (.+), (\d+)% of its work")
    last = max(k for k, text in enumerate(seen) if text.startswith("Solving system"))
    shown = [pattern.fullmatch(text) for text in seen[:last + 1]]
    assert all(shown) and seen[last + 1:], seen
    assert all(re.fullmatch(r"Working out the best possible, (\d+)% of its work", t) for t in seen[last + 1:])
    order = [(int(m[1]), int(m[3])) for m in shown]
    assert order == sorted(order) and all(names[int(m[1]) - 1] == m[2] for m in shown)
    assert sorted({m[2] for m in shown}) == sorted(names)  # each system in turn
    assert page.is_hidden("#comparison-progress")


def test_the_sample_page_links_to_the_odds_page(browser, server):
    opened = browser.new_page()
    opened.goto(f"http://127.0.0.1:{server.server_address[1]}/index.html")
    opened.click("text=Exact odds of Drifting Lanterns")
    opened.wait_for_selector("#game[data-state=ready]", timeout=WAIT_MS)
    assert opened.url.endswith("/odds/")
    opened.close()


def test_a_busy_server_is_asked_again_until_it_answers(browser, tmp_path, held):
    site = tmp_path / "site"
    shutil.copytree(frontend.sample_folder(), site)
    workers = Workers(solvers=1, waiting=1)
    with started(site, tmp_path / "form_data.txt", workers=workers) as server:
        busy = []
        opened = browser.new_page()
        opened.on("response", lambda response: response.status == 503 and busy.append(response.url))
        opened.goto(f"http://127.0.0.1:{server.server_address[1]}/odds/")
        opened.wait_for_selector("#game[data-state=ready]", timeout=WAIT_MS)
        # Another page's solve takes the one worker and another waits in the one place.
        running, _ = in_background(lambda: ask(server, "/api/game", SLOW_GAME))
        assert held.entered.wait(WAIT_MS / 1000)
        waiting, _ = in_background(lambda: ask(server, "/api/game", {**SLOW_GAME, "page": "q"}))
        for _ in range(WAIT_MS // 100):
            if workers.queued() == 1:
                break
            opened.wait_for_timeout(100)
        before = len(busy)
        type_into(opened, "goal", "20")
        for _ in range(WAIT_MS // 100):
            if any(url.endswith("/api/game") for url in busy[before:]):
                break
            opened.wait_for_timeout(100)
        assert any(url.endswith("/api/game") for url in busy[before:])
        assert opened.get_attribute("#game", "data-state") == "pending"
        held.release.set()
        wait_for_game(opened, goal=20)  # asked again once the server had room
        running.join(WAIT_MS / 1000)
        waiting.join(WAIT_MS / 1000)
        opened.close()
