"""The step-table editor in a real browser: a table built by clicking the layout, its figures
the engine's, the file it downloads read by the command line's loader to the same figures,
the page's address reopening it (on a narrow window), and the file opened again; a broken
address says so; a table's own base unit played; every bet of the layout chosen on the
drawing, by mouse and by keyboard; the layout one stop of Tab, its arrows moving as it is
drawn, lying down or standing up; the top line's whole name in its box; the table's final
balances drawn."""
import base64
import itertools
import json

import drifting_lanterns_odds as odds
import pytest

from simhost.table import figures
from simhost.web import api

from .test_odds_page import WAIT_MS, answered, browser, page, server, type_into, wait_for_game  # noqa: F401 (fixtures)

BUILT = {"name": "My strategy", "wheel": "single", "rule": "none", "when_short": "stop", "steps": [
    {"bets": [{"bet": "split", "pockets": [17, 20], "stake": 1},
              {"bet": "dozen", "pockets": list(range(13, 25)), "stake": 1}], "up": 1, "even": 1, "down": 2},
    {"bets": [{"bet": "corner", "pockets": [1, 2, 4, 5], "stake": 2}], "up": 1, "even": 1, "down": 1},
]}


def pocket(page, number):
    page.click(f'#layout g[data-pocket="{number}"]')


def wait_for_table(page, table):
    """Waits until the figures shown are those of this table."""
    page.wait_for_function(
        """want => { const s = document.getElementById("strategy");
                     return s.dataset.state === "ready" && Boolean(s.dataset.asked)
                            && JSON.stringify(JSON.parse(s.dataset.asked)) === JSON.stringify(want); }""",
        arg=odds.step_table.from_data(table).to_data(), timeout=WAIT_MS)


def shown_chance(page, table):
    solved = odds.strategy_odds(table, 1, 100, 10, 50)
    assert float(page.get_attribute("#own-chance-goal", "data-value")) == solved.chance
    assert page.inner_text("#own-chance-goal") == figures.chance(solved.chance)
    return solved


def test_a_table_built_on_the_layout_is_solved_downloaded_and_reopened_from_its_link(page, browser, tmp_path):
    page.wait_for_selector("#strategy[data-state=ready]", timeout=WAIT_MS)
    page.click("#steps .remove-bet")  # the first table's one unit on red
    # Step 1 now sits every spin out and leads back to itself: refused beside it, in the check's words.
    with pytest.raises(odds.StrategyError) as mistake:
        odds.step_table.from_data({**BUILT, "steps": [{"bets": [], "up": 1, "even": 1, "down": 1}]})
    page.wait_for_function("document.getElementById('step-1-error').textContent !== ''", timeout=WAIT_MS)
    assert page.inner_text("#step-1-error") == str(mistake.value)
    assert page.get_attribute("#steps .step >> nth=0", "aria-invalid") == "true"
    page.click('#layout rect[data-edge="17,20"]')  # as on a table: the line between 17 and 20
    page.click('#layout g[data-bet="dozen"] >> nth=1')
    page.click("#add-step")
    page.select_option("#bet-kind", "corner")  # or pocket by pocket
    page.fill("#bet-stake", "2")
    for number in (1, 5, 2, 4):
        pocket(page, number)
    page.select_option("#step-1-down", "2")
    wait_for_table(page, BUILT)
    solved = shown_chance(page, BUILT)
    assert page.locator("#layout g.chosen").count() == 4  # step 2's corner, where bets go now
    # Its final balances drawn as the game's are, in the bars the server makes of the engine's.
    assert page.locator("#own-balances-chart rect.bar").count() == len(api.bars(solved.final_balances))
    assert "Final balances of My strategy with" in page.text_content("#own-balances-chart")
    assert page.inner_text("#own-expected-result") == figures.money(solved.expected_final_balance - 100, "USD",
                                                                    signed=True)
    # The download is a file the command line's loader reads as it is, to the same figures.
    with page.expect_download() as download:
        page.click("#download-strategy")
    saved = tmp_path / download.value.suggested_filename
    download.value.save_as(saved)
    assert saved.name == "my-strategy.json" and json.loads(saved.read_text()) == BUILT
    assert odds.strategy_odds(odds.load_strategy(saved), 1, 100, 10, 50).chance == solved.chance
    # The page's address reopens the table, on a narrow window too.
    narrow = browser.new_page(viewport={"width": 390, "height": 800})
    errors = []
    narrow.on("pageerror", lambda error: errors.append(str(error)))
    narrow.on("console", lambda m: m.type == "error" and not answered(m) and errors.append(m.text))
    narrow.goto(page.url)
    wait_for_table(narrow, BUILT)
    shown_chance(narrow, BUILT)
    assert narrow.locator("#steps .step").count() == 2
    assert narrow.evaluate("document.documentElement.scrollWidth <= window.innerWidth")
    # A broken or oversized address says why and leaves a page that works; nothing in it is markup.
    base = page.url.split("#")[0]
    for fragment, why in [("*not base64*", "not base64url text"), ("A" * 20000, "more than the 16384"),
                          (base64.urlsafe_b64encode(b'{"steps": "<img src=x>"}').decode(), "no list of steps")]:
        narrow.goto(f"{base}#strategy={fragment}")
        narrow.wait_for_function(f"document.getElementById('share-status').textContent.includes({why!r})",
                                 timeout=WAIT_MS)
        assert "could not be opened" in narrow.inner_text("#share-status")
    marked_up = {**BUILT, "name": '<img src=x id="injected">'}
    narrow.goto(f"{base}#strategy={base64.urlsafe_b64encode(json.dumps(marked_up).encode()).decode().rstrip('=')}")
    wait_for_table(narrow, marked_up)
    assert narrow.locator("#injected").count() == 0 and '<img src=x id="injected">' in narrow.inner_text("#strategy-setting")
    # The downloaded file opens again.
    narrow.set_input_files("#upload-strategy", str(saved))
    wait_for_table(narrow, BUILT)
    assert narrow.inner_text("#share-status") == "Opened my-strategy.json."
    narrow.close()
    assert errors == []


def link_of(table):
    return "#strategy=" + base64.urlsafe_b64encode(json.dumps(table).encode()).decode().rstrip("=")


def test_a_tables_own_base_unit_is_the_one_played_and_follows_the_form(page, tmp_path):
    base = page.url.split("#")[0]
    page.goto(base + link_of({**BUILT, "base_unit": 2}))
    page.wait_for_function("document.getElementById('base_unit').value === '2'", timeout=WAIT_MS)
    wait_for_table(page, {**BUILT, "base_unit": 2})
    assert float(page.get_attribute("#own-chance-goal", "data-value")) == odds.strategy_odds(BUILT, 2, 100, 10, 50).chance
    assert "Its base unit, 2, is the form's now." in page.inner_text("#share-status")
    wait_for_game(page, base_unit=2)  # the page's other answers play it too
    # A file's likewise, when opened.
    opened = tmp_path / "half.json"
    opened.write_text(json.dumps({**BUILT, "base_unit": 0.5}))
    page.set_input_files("#upload-strategy", str(opened))
    wait_for_table(page, {**BUILT, "base_unit": 0.5})
    assert page.input_value("#base_unit") == "0.5"
    assert float(page.get_attribute("#own-chance-goal", "data-value")) == odds.strategy_odds(BUILT, 0.5, 100, 10, 50).chance
    # Then the table carries the base unit typed, to its link and its file.
    type_into(page, "base_unit", "5")
    wait_for_table(page, {**BUILT, "base_unit": 5})
    linked = page.url.split("#strategy=")[1]
    assert json.loads(base64.urlsafe_b64decode(linked + "=" * (-len(linked) % 4))) == {**BUILT, "base_unit": 5}


def drawn_bets(page):
    """Every box and line of the drawn layout that places a bet: its accessible name, its
    pockets (a line's or a number's, else None) and its tab index."""
    return page.eval_on_selector_all("#layout [role=button]", """es => es.map(e => [
        e.getAttribute("aria-label"), e.dataset.edge || e.dataset.pocket || null, e.tabIndex])""")


# From the layout's first box, every arrow from every box reached: the names of those never
# reached. Key events sent by the page itself, for speed; the walks below press real keys.
UNREACHED = """() => {
    const parts = () => [...document.querySelectorAll("#layout [data-key]")];
    const seen = new Set([parts()[0].dataset.key]), queue = [...seen];
    while (queue.length) {
        const key = queue.shift();
        for (const arrow of ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"]) {
            const from = parts().find((part) => part.dataset.key === key);
            from.focus();
            from.dispatchEvent(new KeyboardEvent("keydown", {key: arrow, bubbles: true}));
            const to = document.activeElement.dataset.key;
            if (!seen.has(to)) { seen.add(to); queue.push(to); }
        }
    }
    return parts().filter((part) => !seen.has(part.dataset.key)).map((part) => part.getAttribute("aria-label"));
}"""


def unreached_by_arrows(page):
    return page.evaluate(UNREACHED)


def focused(page):
    """The name of the box or line of the layout that has the focus, or None."""
    return page.evaluate("document.activeElement.closest('#layout [data-key]')?.getAttribute('aria-label') ?? null")


def engine_pockets(names):
    return [name if name in ("00", "000") else int(name) for name in names]


def accepts(wheel, bet, pockets):
    table = {"wheel": wheel, "steps": [{"bets": [{"bet": bet, "pockets": pockets}], "up": 1, "down": 1}]}
    try:
        odds.step_table.from_data(table)
    except odds.StrategyError:
        return False
    return True


@pytest.mark.parametrize("wheel, zeros", [("single", ["0"]), ("double", ["0", "00"]), ("triple", ["0", "00", "000"])])
def test_every_bet_of_the_layout_is_on_the_drawing_for_mouse_and_keyboard(page, wheel, zeros):
    page.wait_for_selector("#strategy[data-state=ready]", timeout=WAIT_MS)
    page.select_option("#strategy-wheel", wheel)
    drawn = drawn_bets(page)
    assert sorted(tab for _, _, tab in drawn) == [-1] * (len(drawn) - 1) + [0]  # the layout is one stop of Tab
    assert unreached_by_arrows(page) == []  # and each one, named, is reached from it by the arrows
    lines = {}
    for label, pockets, _ in drawn:
        if pockets and "," in pockets:  # a line or a corner: its name says its bet and pockets
            bet, named = label.split(" ", 1)
            assert named.split(", ") == pockets.split(",")
            lines.setdefault(bet, set()).add(frozenset(pockets.split(",")))
    assert set(lines) == {"split", "street", "corner", "six-line"}
    for bet, drawn_sets in lines.items():
        assert all(accepts(wheel, bet, engine_pockets(sorted(p))) for p in drawn_sets), bet
    # Every split and street with a zero the engine takes is drawn.
    near = zeros + ["1", "2", "3"]
    for bet, size in (("split", 2), ("street", 3)):
        with_zero = {frozenset(c) for c in itertools.combinations(near, size) if set(c) & set(zeros)
                     and accepts(wheel, bet, engine_pockets(c))}
        assert with_zero and with_zero <= lines[bet], bet
    # A zero's split placed by the keyboard alone, in its words.
    split = f"{zeros[-1]},2" if wheel == "single" else f"0,{zeros[1]}"
    page.focus(f'#layout [data-edge="{split}"]')
    page.keyboard.press("Enter")
    page.wait_for_function("want => [...document.querySelectorAll('#steps .bet-name')].some(e => e.textContent === want)",
                           arg="split " + split.replace(",", ", "), timeout=WAIT_MS)
    assert page.get_attribute(f'#layout [data-edge="{split}"]', "aria-pressed") == "true"
    # Solved by the server: an answer to a question asked before it may still come first.
    page.wait_for_function("""() => { const s = document.getElementById("strategy");
                                      return s.dataset.state === "ready"
                                             && JSON.parse(s.dataset.asked).steps[0].bets.at(-1).bet === "split"; }""",
                           timeout=WAIT_MS)


def stand_up(page):
    """A narrow window: the layout stands up, zero on top."""
    page.set_viewport_size({"width": 390, "height": 900})
    page.wait_for_selector("#layout.upright", timeout=WAIT_MS)


# From 17, the arrows as the player sees the layout: lying down, zero on the left and 3 above
# 1; standing up, zero on top and 1 left of 3. By number (straight up), then on a table's
# lines. A box left by an arrow is where the opposite one goes back to (not 16, just as near).
WALKS = {
    "lying": ([("ArrowRight", "20"), ("ArrowUp", "21"), ("ArrowLeft", "18"), ("ArrowDown", "17"), ("ArrowRight", "20"),
               ("ArrowDown", "19"), ("ArrowDown", "2nd 12"), ("ArrowUp", "19"), ("Home", "0"), ("ArrowRight", "2"),
               ("ArrowLeft", "0"), ("ArrowDown", "0-1-2-3"), ("ArrowRight", "1st 12"), ("ArrowDown", "1 to 18"),
               ("End", "36"), ("ArrowRight", "3rd column (2 to 1)"), ("ArrowRight", "3rd column (2 to 1)")],
              [("ArrowRight", "split 17, 20"), ("ArrowUp", "corner 17, 18, 20, 21"), ("ArrowLeft", "split 17, 18"),
               ("ArrowDown", "17"), ("ArrowDown", "split 16, 17")]),
    "upright": ([("ArrowRight", "18"), ("ArrowUp", "15"), ("ArrowLeft", "14"), ("ArrowDown", "17"), ("ArrowDown", "20"),
                 ("ArrowLeft", "19"), ("ArrowLeft", "2nd 12"), ("ArrowRight", "19"), ("Home", "0"), ("ArrowDown", "2"),
                 ("ArrowUp", "0"), ("ArrowLeft", "0-1-2-3"), ("ArrowDown", "1st 12"), ("ArrowLeft", "1 to 18"),
                 ("End", "36"), ("ArrowDown", "3rd column (2 to 1)"), ("ArrowDown", "3rd column (2 to 1)")],
                [("ArrowRight", "split 17, 18"), ("ArrowDown", "corner 17, 18, 20, 21"), ("ArrowLeft", "split 17, 20"),
                 ("ArrowUp", "17"), ("ArrowUp", "split 14, 17")]),
}


@pytest.mark.parametrize("orientation", WALKS)
def test_the_arrows_move_over_the_layout_as_it_is_drawn(page, orientation):
    page.wait_for_selector("#strategy[data-state=ready]", timeout=WAIT_MS)
    if orientation == "upright":
        stand_up(page)
    by_number, on_lines = WALKS[orientation]
    for kind, walk in (("straight", by_number), ("layout", on_lines)):
        page.select_option("#bet-kind", kind)
        page.focus('#layout g[data-pocket="17"]')
        assert [(key, page.keyboard.press(key) or focused(page)) for key, _ in walk] == walk, kind
        assert unreached_by_arrows(page) == [], kind


def test_the_layout_is_one_stop_of_tab_that_keeps_its_place_through_a_pick(page):
    page.wait_for_selector("#strategy[data-state=ready]", timeout=WAIT_MS)
    assert page.get_attribute("#layout", "role") == "group"
    assert "the arrow keys move" in page.get_attribute("#layout", "aria-label")
    page.focus("#bet-stake")
    page.keyboard.press("Tab")
    assert focused(page) == "0"  # at first, its first box
    page.keyboard.press("End")
    page.keyboard.press("Enter")  # drawn anew with the bet on it, the focus stays on its box
    page.wait_for_function("[...document.querySelectorAll('#steps .bet-name')].some(e => e.textContent === 'straight 36')",
                           timeout=WAIT_MS)
    assert focused(page) == "36" and page.evaluate("document.activeElement.getAttribute('aria-pressed')") == "true"
    page.keyboard.press("ArrowLeft")
    assert focused(page) == "split 33, 36"
    page.keyboard.press("Tab")  # out of the layout at once, to the step after it
    assert focused(page) is None and page.evaluate("document.activeElement.classList.contains('bet-here')")
    page.keyboard.press("Shift+Tab")  # and back to the box focused last
    assert focused(page) == "split 33, 36"
    assert page.locator('#layout [tabindex="0"]').count() == 1


# The top line's box, under the zeros: its whole name, inside its box, as large as the other
# boxes' names; the box inside the layout, meeting no other.
TOP_LINE = """() => {
    const box = document.querySelector('#layout [data-bet="top-line"]'), text = box.querySelector("text");
    const rect = box.querySelector("rect").getBoundingClientRect(), shown = text.getBoundingClientRect();
    const inside = (a, b) => a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
    const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const size = (element) => parseFloat(getComputedStyle(element).fontSize);
    return {text: text.textContent, name: box.getAttribute("aria-label"), fits: inside(shown, rect),
            inLayout: inside(rect, document.getElementById("layout").getBoundingClientRect()),
            met: [...document.querySelectorAll("#layout .pick")].filter((other) => other !== box
                 && meet(rect, other.querySelector("rect").getBoundingClientRect())).map((other) => other.getAttribute("aria-label")),
            asLarge: size(text) >= size(document.querySelector('#layout [data-bet="dozen"] text'))};
}"""


@pytest.mark.parametrize("orientation", ["lying", "upright"])
@pytest.mark.parametrize("wheel, name", [("single", "0-1-2-3"), ("double", "0-00-1-2-3")])
def test_the_top_line_shows_its_whole_name_inside_its_box(page, orientation, wheel, name):
    page.wait_for_selector("#strategy[data-state=ready]", timeout=WAIT_MS)
    page.select_option("#strategy-wheel", wheel)
    if orientation == "upright":
        stand_up(page)
    assert page.evaluate(TOP_LINE) == {"text": name, "name": name, "fits": True, "inLayout": True, "met": [],
                                       "asLarge": True}
