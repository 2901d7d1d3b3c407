"""The odds page's selects offer only the engine's words, its first option each list's default."""
from html.parser import HTMLParser
from pathlib import Path

import drifting_lanterns_odds as odds
import pytest

PAGE = Path(__file__).resolve().parents[3] / "simhost" / "web" / "page" / "index.html"


class Selects(HTMLParser):
    """Each select's option values by the select's id, and which is selected."""

    def __init__(self) -> None:
        super().__init__()
        self.options: dict[str, list[str]] = {}
        self.selected: dict[str, str] = {}
        self._in: str | None = None

    def handle_starttag(self, tag, attrs):
        found = dict(attrs)
        if tag == "select":
            self._in = found["id"]
            self.options[self._in] = []
        elif tag == "option" and self._in is not None:
            self.options[self._in].append(found.get("value") or "")
            if "selected" in found:
                self.selected[self._in] = found.get("value") or ""

    def handle_endtag(self, tag):
        if tag == "select":
            self._in = None


@pytest.fixture(scope="module")
def selects():
    parsed = Selects()
    parsed.feed(PAGE.read_text(encoding="utf-8"))
    return parsed


@pytest.mark.parametrize("select, listed", [("bet", odds.BETS), ("wheel", odds.WHEELS),
                                            ("when_short", odds.WHEN_SHORT), ("mode", odds.MODES)])
def test_each_select_offers_the_engines_words(selects, select, listed):
    assert selects.options[select] and set(selects.options[select]) <= set(listed)
    if select in selects.selected and select != "mode":  # the form's mode is the strategy's own choice
        assert selects.selected[select] == listed[0]
