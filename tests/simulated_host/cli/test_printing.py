"""The console's lines: prose wrapped to the terminal's width, labels hanging, blank lines kept."""
import io

import pytest

from simhost.cli.printing import Console

HEADING = "== 1. The chance of reaching the goal with a base unit of 1: the exact odds and the plug-in's estimate"
ESTIMATE = ("  The plug-in's estimate, from 10,000 simulated games of Normal play without a table limit: "
            "67.70% (95% interval 66.78% to 68.61%)")


@pytest.fixture
def console(monkeypatch):
    monkeypatch.setenv("COLUMNS", "80")
    return Console("prog", out=io.StringIO())


def test_prose_wraps_under_its_indent_and_keeps_its_blank_lines(console):
    console.line("\n" + HEADING)
    console.line(ESTIMATE)
    assert console.out.getvalue().splitlines() == [
        "", "== 1. The chance of reaching the goal with a base unit of 1: the exact odds and",
        "  the plug-in's estimate",
        "  The plug-in's estimate, from 10,000 simulated games of Normal play without a",
        "    table limit: 67.70% (95% interval 66.78% to 68.61%)"]


def test_a_labelled_line_goes_on_under_its_text_and_a_path_stays_whole(console):
    console.labelled("Ledger", "table ledger and plug-in balance agree at all 7 points the plug-in saved "
                               "(its balance before each spin and at the end)")
    path = "simhost-data/charts/" + "balance-20261215-203943-772220-" * 3 + ".png"
    console.labelled("Chart", path)
    assert console.out.getvalue().splitlines() == [
        "Ledger:   table ledger and plug-in balance agree at all 7 points the plug-in",
        "          saved (its balance before each spin and at the end)",
        f"Chart:    {path}"]


@pytest.mark.parametrize("columns, width", [("132", 132), ("40", 80), ("80", 80)])
def test_the_width_is_the_terminals_and_at_least_80(console, monkeypatch, columns, width):
    monkeypatch.setenv("COLUMNS", columns)
    assert console.width == width
