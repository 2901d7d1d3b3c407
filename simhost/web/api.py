"""The odds page's JSON interface: one route per question, each a function from the checked
request to its answer.

- POST /api/game: the exact figures of one game, one JSON object.
- POST /api/comparison: every betting system's exact figures at the same terms, sorted by
  the chance of the goal, with the systems those terms do not allow and why.
- POST /api/night: how long the game lasts (its spins' median, 90th and 99th percentiles)
  and the night of `games` games of it in a row (the chance of ending it ahead, its
  expected result, percentiles and results in bars), one JSON object.
- POST /api/grid: the chance and the expected result over a grid of goals and loss limits
  for one base unit, streamed as one JSON object a line (NDJSON): the axes first, then each
  cell as it is solved, smallest games first, then {"done": true}.

A request is a JSON object of the page's fields (see fields.py) and `page`, an id the page
makes when it loads: a newer request of the same page to the same route supersedes the
older one. A refusal answers 400 with {"field": ..., "error": ...}.
"""
from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Callable, Iterator, Mapping

from .. import check
from ..odds import BadSetting, Setting, ceiling, comparison as systems, night_of, solve, strategy_length
from ..table import Catalog, Timing
from . import fields
from .fields import Asked, Refused


BINS = 40  # bars of the final balances' chart
Progress = Callable[[int, int], None]


def game_odds(setting: Setting, progress: Progress) -> Any:
    """The engine's figures; its refusals (a chain above the cap, say) name a field."""
    try:
        return solve(setting, progress)
    except BadSetting as e:
        # What is left to refuse once the check has passed is the size of the chain, which a
        # larger base unit makes smaller first.
        raise Refused("base_unit", str(e)) from None


def described(asked: Asked, *, amounts: bool = True) -> dict[str, Any]:
    """The setting answered, as the page shows it beside the figures; without the goal and
    the loss limit for the grid, whose cells vary them."""
    s = asked.setting
    ends = {"goal": s.goal, "max_loss": s.max_loss} if amounts else {}
    return {"base_unit": s.base_unit, "balance": s.balance, **ends, "mode": s.mode,
            "table_max": s.table_max, "currency": asked.currency}


def bar_width(span: int, count: int) -> int:
    """The narrowest of 1, 2 and 5 times a power of ten cents that fits `span` cents in
    `count` bars, so that bars start at round amounts."""
    width = 1
    while True:
        for step in (1, 2, 5):
            if width * step * count >= span:
                return width * step
        width *= 10


def bars(final_balances: list[tuple[float, float]], count: int = BINS) -> list[list[float]]:
    """The final balances in bars of equal width, a round number of cents, starting at a
    multiple of it (so at most `count` + 1 bars): [low, high, probability] each, for the
    amounts from `low` up to but not including `high`; empty bars are left out."""
    cents = [round(balance * 100) for balance, _ in final_balances]
    width = bar_width(max(cents) + 1 - min(cents), count)
    start = min(cents) // width * width
    sums: dict[int, float] = {}
    for c, (_, p) in zip(cents, final_balances):
        k = (c - start) // width
        sums[k] = sums.get(k, 0.0) + p
    return [[(start + k * width) / 100, (start + (k + 1) * width) / 100, p] for k, p in sorted(sums.items())]


def game(asked: Asked, timing: Timing, progress: Progress) -> dict[str, Any]:
    odds = game_odds(asked.setting, progress)
    balance = asked.setting.balance
    result = odds.expected_final_balance - balance
    return {
        "setting": described(asked),
        "chance": {"goal": odds.chance, "loss_limit": odds.loss_limit_chance,
                   "table_limit": odds.table_limit_chance},
        "expected_result": result,
        "expected_final_balance": odds.expected_final_balance,
        "expected_staked": odds.expected_staked,
        "expected_spins": odds.expected_spins,
        "seconds_per_spin": timing.seconds_per_spin,
        "expected_seconds": odds.expected_spins * timing.seconds_per_spin,
        "final_balances": bars(odds.final_balances),
        "states": odds.states,
    }


def grid(asked: Asked, timing: Timing, progress: Progress) -> Iterator[dict[str, Any]]:
    s, goals, losses = asked.setting, asked.goals, asked.losses
    yield {"setting": described(asked, amounts=False), "goals": goals, "losses": losses}
    cells = sorted(((i, j) for i in range(len(goals)) for j in range(len(losses))),
                   key=lambda c: (goals[c[0]] + losses[c[1]], c))
    for done, (i, j) in enumerate(cells):
        progress(done, len(cells))  # small games never reach the engine's own progress calls
        cell = Setting(s.base_unit, s.balance, goals[i], losses[j], s.mode, s.table_max)
        try:
            odds = game_odds(cell, progress)
        except Refused as e:
            yield {"cell": [i, j], "error": e.message}
            continue
        yield {"cell": [i, j], "chance": odds.chance,
               "expected_result": odds.expected_final_balance - s.balance,
               "expected_spins": odds.expected_spins}
    yield {"done": True}


def comparison(asked: check.Compared, timing: Timing, progress: Progress) -> dict[str, Any]:
    terms = asked.terms
    try:
        compared = systems.compare(terms, asked.systems, progress=progress)
    except BadSetting as e:
        raise Refused("base_unit", str(e)) from None
    return {
        "setting": {"base_unit": terms.base_unit, "balance": terms.balance, "goal": terms.goal,
                    "max_loss": terms.max_loss, "bet": terms.bet, "wheel": terms.wheel,
                    "when_short": terms.when_short, "table_max": terms.table_max, "currency": asked.currency},
        "seconds_per_spin": timing.seconds_per_spin,
        "rows": [{"system": r.choice.name, "mode": r.choice.mode, "label": r.choice.label,
                  "chance": {"goal": r.odds.chance, "loss_limit": r.odds.loss_limit_chance,
                             "table_limit": r.odds.table_limit_chance},
                  "expected_result": r.expected_result, "expected_staked": r.odds.expected_staked,
                  "expected_spins": r.odds.expected_spins,
                  "expected_seconds": r.odds.expected_spins * timing.seconds_per_spin,
                  "largest_stake": r.odds.largest_stake, "median_final_balance": r.odds.median_final_balance}
                 for r in compared.rows],
        "skipped": [{"label": c.label, "reason": why} for c, why in compared.skipped],
        "house_edge": systems.house_edge_line(terms, compared.rows),
        "best": best_possible(terms, compared.rows, timing, progress),
    }


def best_possible(terms: systems.Terms, rows: list[systems.Row], timing: Timing,
                  progress: Progress) -> dict[str, Any]:
    """The best any way of betting can do at the comparison's terms (any single bet of the
    layout), each system's chance as a share of it, and its policy per balance to draw;
    or why it is not given."""
    row, reason = ceiling.best_row(terms, progress=progress)
    if row is None:
        return {"label": ceiling.BEST.label, "reason": reason}
    odds = row.odds
    return {
        "label": ceiling.BEST.label,
        "chance": {"goal": odds.chance, "loss_limit": odds.loss_limit_chance, "table_limit": odds.table_limit_chance},
        "expected_result": row.expected_result, "expected_staked": odds.expected_staked,
        "expected_spins": odds.expected_spins, "expected_seconds": odds.expected_spins * timing.seconds_per_spin,
        "largest_stake": odds.largest_stake, "median_final_balance": odds.median_final_balance,
        "shares": [{"label": r.choice.label, "share": ceiling.share_of_best(r, row)} for r in rows],
        "policy": {"balances": [odds.balance_at(i) for i in range(len(odds.stakes))],
                   "stakes": [round(k * odds.base_unit, 2) for k in odds.stakes], "bets": list(odds.bets),
                   "stretches": [s.text() for s in odds.policy]},
    }


def night(asked: tuple[Asked, int], timing: Timing, progress: Progress) -> dict[str, Any]:
    game_asked, games = asked
    s = game_asked.setting
    odds = game_odds(s, progress)
    args, options = s.arguments()
    try:
        length = strategy_length("drifting-lanterns", *args, **options, progress=progress)
        spins: dict[str, Any] = {"median": length.median, "p90": length.p90, "p99": length.p99,
                                 "spins_stepped": length.spins_stepped, "complete": length.complete}
    except BadSetting as e:  # a chain too large to step: the night still stands
        spins = {"error": str(e)}
    each = night_of(odds, s.balance, games)
    # The bars show the results from the first thousandth of the nights to the last: the far
    # tails would squeeze the rest into a bar or two.
    low, high = each.percentile(0.001), each.percentile(0.999)
    shown = [(r, p) for r, p in each.results if low <= r <= high]
    return {
        "setting": described(game_asked),
        "games": games,
        "seconds_per_spin": timing.seconds_per_spin,
        "length": spins,
        "night": {"chance_ahead": each.chance_ahead, "chance_behind": each.chance_behind,
                  "expected_result": each.expected_result, "p5": each.p5, "median": each.median,
                  "p95": each.p95, "results": bars(shown)},
    }


@dataclass(frozen=True)
class Route:
    check: Callable[[Mapping[str, object], Catalog], Any]  # the checked request, or Refused
    answer: Callable[[Any, Timing, Progress], Any]  # a dict, or an iterator of them to stream
    streamed: bool = False


ROUTES = {
    "/api/game": Route(fields.game, game),
    "/api/grid": Route(fields.grid, grid, streamed=True),
    "/api/comparison": Route(fields.comparison, comparison),
    "/api/night": Route(fields.night, night),
}
