"""The best possible row a comparison is headed by: solved, or named among the skipped."""
from simhost.analysis import Setting, ceiling, comparison

TERMS = Setting(1, 100, 20, 50)


def test_a_comparison_is_headed_by_the_best_possible_and_shares_are_of_it():
    compared = comparison.compare(TERMS, [comparison.Choice("flat"), comparison.Choice("bold")])
    headed = ceiling.headed(compared, *ceiling.best_row(TERMS))
    top = headed.rows[0]
    assert top.choice == ceiling.BEST and [r.choice.name for r in headed.rows[1:]] == ["bold", "flat"]
    assert all(r.odds.chance < top.odds.chance for r in headed.rows[1:])
    line = ceiling.share_line(headed)
    bold = headed.rows[1]
    assert f"{bold.choice.label} {bold.odds.chance / top.odds.chance * 100:.2f}%" in line


def test_a_best_possible_too_large_is_named_among_the_skipped():
    huge = Setting(0.01, 20000, 20000, 20000)
    row, reason = ceiling.best_row(huge)
    assert row is None and "larger base unit" in reason
    compared = ceiling.headed(comparison.Comparison([], []), row, reason)
    assert compared.skipped == [(ceiling.BEST, reason)] and ceiling.share_line(compared) is None
