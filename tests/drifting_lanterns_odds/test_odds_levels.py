"""The level-by-level solve of the classic systems (odds/systems/levels.cpp) on made-up
chains from the test-only probe: a ring of cells that a win moves round and a loss ends."""
import pytest

probe = pytest.importorskip("_odds_levels_probe")


@pytest.mark.parametrize("ring, win", [(2, 0.5), (3, 0.9), (2, 0.999), (5, 0.9999)])
def test_a_ring_gives_its_closed_form_whether_swept_or_factorised(ring, win):
    # Visits round the ring from the root: x_i = win^i / (1 - win^ring); a loss ends the
    # game at cell i's balance i. Chances near 1 make the sweeps crawl (the error shrinks
    # by win^ring a sweep), so the factorisation takes over.
    spins, ends, states = probe.ring_game(ring, win)
    visits = [win ** i / (1 - win ** ring) for i in range(ring)]
    assert states == ring
    assert spins == pytest.approx(sum(visits), rel=1e-12)
    assert ends == [(i, pytest.approx(visits[i] * (1 - win), rel=1e-12)) for i in range(ring)]


def test_a_move_into_another_level_off_its_root_is_refused_naming_it():
    with pytest.raises(RuntimeError, match=r"the move from \(cell 1 of ring 0\) to \(cell 1 of ring 1\) "
                                           r"enters another level other than at its root"):
        probe.ring_game(2, 0.5, broken=True)
