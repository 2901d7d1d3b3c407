"""Text fitted to a width: tables split into blocks of the same rows, and wrapped prose."""
import pytest

from simhost.table import columns

HEAD = ["system", "goal", "loss limit", "expected result", "staked", "spins", "largest stake"]
BODY = [["Drifting Lanterns (Conservative mode)", "62.24%", "37.76%", "-0.64 USD", "23.54 USD", "3.9", "18 USD"],
        ["Flat", "56.54%", "43.46%", "-16.08 USD", "594.80 USD", "594.8", "1 USD"]]


def cells(lines, name):
    """A row's figures, gathered from every block."""
    return [c for line in lines if line.startswith(name + "  ") for c in line[len(name):].split("  ") if c.strip()]


@pytest.mark.parametrize("width, blocks", [(200, 1), (80, 2), (60, 4)])
def test_a_table_splits_into_blocks_that_fit_and_keep_every_figure(width, blocks):
    lines = columns.table(HEAD, BODY, width)
    assert max(map(len, lines)) <= width
    assert lines.count("") == blocks - 1 and sum(line.startswith("system") for line in lines) == blocks
    for row in BODY:
        assert [c.strip() for c in cells(lines, row[0])] == row[1:]


def test_names_too_long_for_any_column_get_lines_of_their_own():
    lines = columns.table(HEAD, BODY, 40, indent="  ")
    assert max(map(len, lines)) <= 40
    k = lines.index("  Drifting Lanterns (Conservative mode)")
    assert lines[k + 1].split() == ["62.24%", "37.76%", "-0.64", "USD"]


def test_prose_wraps_under_its_hang_and_keeps_paths_whole():
    text = "Chart: " + "/a/very/long/path" * 6 + " then some words that go on and on to the end of it"
    lines = columns.prose(text, 40, indent="  ", hang="    ")
    assert lines[0] == "  Chart:" and lines[1] == "      " + "/a/very/long/path" * 6
    assert all(len(line) <= 40 for line in lines[2:]) and all(line.startswith("      ") for line in lines[1:])
    assert " ".join(" ".join(lines).split()) == text
