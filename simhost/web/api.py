"""The odds page's JSON interface: one route per question, each a function from the checked
request to its answer.

- POST /api/game: the exact figures of one game, one JSON object.
- POST /api/comparison: every betting system's exact figures at the same terms, sorted by
  the chance of the goal, headed by the best any way of betting can do, with the systems
  those terms do not allow and why; streamed as one JSON object a line (NDJSON): the
  progress of the comparison (in systems, and in the work of the system being solved),
  then the answer.
- POST /api/night: how long the game lasts (its spins' median, 90th and 99th percentiles)
  and the night of `games` games of it in a row (the chance of ending it ahead, its
  expected result, percentiles and results in bars), one JSON object.
- POST /api/grid: the chance and the expected result over a grid of goals and loss limits
  for one base unit, streamed: the axes first, then each cell as it is solved, smallest
  games first, then {"done": true, ...}.
- POST /api/strategy: the exact figures of a player's own step table (`strategy`, its JSON
  form as a strategy file holds it) at the game's amounts, in the same words as a game's,
  one JSON object. A mistake in the table answers 400 with the field "strategy", `where`
  (the step and the field, as the table's check names them) and `step` (its number, or null).

Every figure comes with its text (`shown`), written by the same rules as the command line's
(simhost.table.figures), so the page writes no figure of its own. A request is a JSON object
of the page's fields (see fields.py), `page`, an id the page makes when it loads (a newer
request of the same page to the same route supersedes the older one), and `changed`, the
amount the player changed last. A refusal answers 400 with {"field": ..., "error": ...}.
"""
from __future__ import annotations

import functools
import math
import time
from dataclasses import dataclass
from typing import Any, Callable, Iterator, Mapping

from drifting_lanterns_odds import BestOdds

from .. import check
from ..analysis import BadSetting, Setting, ceiling, comparison as systems, length_text, night_of, solve, strategy_length
from ..analysis import TooBig, limit_text, solve_steps
from ..table import Catalog, Money, Timing, figures
from . import fields
from .fields import Asked, Refused
from .workers import Job

BINS = 40  # bars of the final balances' chart
X_TICKS = 6  # the most ticks of a chart's amounts; the page thins them on a narrow window
PROGRESS_EVERY = 0.25  # seconds between two progress lines of one system's solve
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


def setting_text(currency: str, base_unit: Money, balance: Money, goal: Money | None, max_loss: Money | None,
                 table_max: Money | None, *more: str, each_bet: bool = False) -> str:
    """'base unit 1 USD, balance 100 USD, goal 10 USD, loss limit 50 USD, Normal mode, no
    table limit': the terms a figure is of, in the command line's words (the limit held to
    each bet, with `each_bet`, for a step table)."""
    def cash(amount: Money) -> str:
        return figures.money(amount, currency)
    parts = [f"base unit {cash(base_unit)}", f"balance {cash(balance)}"]
    if goal is not None and max_loss is not None:
        parts += [f"goal {cash(goal)}", f"loss limit {cash(max_loss)}"]
    parts += list(more)
    parts.append(limit_text(table_max, currency, each_bet=each_bet))
    return ", ".join(parts)


def ticks(low: float, high: float, count: int) -> list[float]:
    """Round values (1, 2 or 5 times a power of ten) from low to high, about `count` of them."""
    span = (high - low) or 1.0
    raw = span / count
    power = 10 ** math.floor(math.log10(raw))
    step = next(k * power for k in (1, 2, 5, 10) if k * power >= raw)
    first = -(-low // step) * step
    out, k = [], 0
    while first + k * step <= high + step * 1e-9:
        out.append(round(first + k * step, 6))
        k += 1
    return out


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


def balance_chart(setting: Setting, drawn: list[list[float]], currency: str, title: str) -> dict[str, Any]:
    """What the chart of the final balances writes: its ticks, marks, bars' titles and its
    title (what game it is of)."""
    floor, target = setting.balance - setting.max_loss, setting.balance + setting.goal
    low, high = min(drawn[0][0], floor), max(drawn[-1][1], target)
    return {
        "low": low, "high": high,
        "x_ticks": [[t, figures.money(t, currency)] for t in ticks(low, high, X_TICKS)],
        "y_ticks": [[p, figures.chance_tick(p)] for p in ticks(0, max(b[2] for b in drawn), 4)],
        "marks": [[floor, "loss limit"], [setting.balance, "start"], [target, "goal"]],
        "bar_titles": [f"{figures.money(a, currency)} to {figures.money(b, currency)}: {figures.chance(p)}"
                       for a, b, p in drawn],
        "x_label": f"Balance at the end of the game ({currency})",
        "title": title,
    }


def amounts(s: Setting) -> tuple[Money, Money, Money, Money, Money | None, str]:
    return s.base_unit, s.balance, s.goal, s.max_loss, s.table_max, f"{s.mode} mode"


def game(asked: Asked, timing: Timing, progress: Progress) -> dict[str, Any]:
    try:
        odds = game_odds(asked.setting, progress)
    except Refused as e:  # the chain is too large: flagged where the check flags it
        raise asked.too_large(e.message) from None
    s, c = asked.setting, asked.currency
    drawn = bars(odds.final_balances)
    return {
        "setting": described(asked),
        **figures_of(odds, s, timing),
        "seconds_per_spin": timing.seconds_per_spin,
        "final_balances": drawn,
        "shown": {"setting": f"Figures for {setting_text(c, *amounts(s))}.", **shown_figures(odds, s, c, timing)},
        "chart": balance_chart(s, drawn, c, f"Final balances of a game with {setting_text(c, *amounts(s))}"),
    }


def figures_of(odds: Any, s: Setting, timing: Timing) -> dict[str, Any]:
    """A game's figures as numbers: what every answer of one game carries."""
    return {
        "chance": {"goal": odds.chance, "loss_limit": odds.loss_limit_chance,
                   "table_limit": odds.table_limit_chance},
        "expected_result": odds.expected_final_balance - s.balance,
        "expected_final_balance": odds.expected_final_balance,
        "expected_staked": odds.expected_staked,
        "expected_spins": odds.expected_spins,
        "expected_seconds": odds.expected_spins * timing.seconds_per_spin,
        "states": odds.states,
    }


def shown_figures(odds: Any, s: Setting, currency: str, timing: Timing) -> dict[str, Any]:
    """A game's figures in the command line's words."""
    seconds = odds.expected_spins * timing.seconds_per_spin
    return {
        "chance": {"goal": figures.chance(odds.chance), "loss_limit": figures.chance(odds.loss_limit_chance),
                   "table_limit": figures.chance(odds.table_limit_chance)},
        "expected_result": figures.money(odds.expected_final_balance - s.balance, currency, signed=True),
        "expected_staked": figures.money(odds.expected_staked, currency),
        "expected_spins": figures.spins(odds.expected_spins),
        "expected_time": f"{figures.duration(seconds)} ({figures.duration(timing.seconds_per_spin)} a spin)",
    }


def steps_game(own: fields.StepsAsked, timing: Timing, progress: Progress) -> dict[str, Any]:
    """A player's step table at the game's amounts: the figures a game answers, in the same
    words, with the table's own wheel, rule and what a short stake does."""
    s, c, table = own.asked.setting, own.asked.currency, own.table
    try:
        odds = solve_steps(table, s, progress)
    except TooBig as e:  # flagged where the game's own size check flags it
        raise own.asked.too_large(f"this step table {e}") from None
    except BadSetting as e:
        raise Refused("strategy", str(e)) from None
    terms = setting_text(c, s.base_unit, s.balance, s.goal, s.max_loss, s.table_max, f"{table.wheel}-zero wheel",
                         f"rule {table.rule}", f"when short: {table.when_short}", each_bet=True)
    drawn = bars(odds.final_balances)
    return {
        "setting": {**{k: v for k, v in described(own.asked).items() if k != "mode"},  # a table plays no mode
                    "name": table.name, "wheel": table.wheel, "rule": table.rule, "when_short": table.when_short},
        "strategy": table.to_data(),
        **figures_of(odds, s, timing),
        "final_balances": drawn,
        "shown": {"setting": f"Figures of {table.name} for {terms}.", **shown_figures(odds, s, c, timing)},
        "chart": balance_chart(s, drawn, c, f"Final balances of {table.name} with {terms}"),
    }


def grid(asked: Asked, timing: Timing, progress: Progress) -> Iterator[dict[str, Any]]:
    s, goals, losses, c = asked.setting, asked.goals, asked.losses, asked.currency
    yield {"setting": described(asked, amounts=False), "goals": goals, "losses": losses,
           "shown": {"goals": [figures.money(g, c) for g in goals], "losses": [figures.money(m, c) for m in losses],
                     "title": f"Goals against loss limits, base unit {figures.money(s.base_unit, c)}",
                     "setting": setting_text(c, s.base_unit, s.balance, None, None, s.table_max, f"{s.mode} mode")}}
    cells = sorted(((i, j) for i in range(len(goals)) for j in range(len(losses))),
                   key=lambda c: (goals[c[0]] + losses[c[1]], c))
    best: tuple[float, str] | None = None
    for done, (i, j) in enumerate(cells):
        progress(done, len(cells))  # small games never reach the engine's own progress calls
        cell = Setting(s.base_unit, s.balance, goals[i], losses[j], s.mode, s.table_max)
        where = f"goal {figures.money(goals[i], c)}, loss limit {figures.money(losses[j], c)}"
        status = f"Solving the grid: {figures.count(done + 1)} of {figures.count(len(cells), 'game')}…"
        try:
            odds = game_odds(cell, progress)
        except Refused as e:
            yield {"cell": [i, j], "error": e.message, "shown": {"title": f"{where}: {e.message}", "status": status}}
            continue
        result = odds.expected_final_balance - s.balance
        whole = round(odds.chance, 2)  # a cell's label: whole percents, the number alone where narrow
        yield {"cell": [i, j], "chance": odds.chance, "expected_result": result,
               "expected_spins": odds.expected_spins,
               "shown": {"label": figures.chance_tick(whole), "number": figures.chance_tick(whole).rstrip("%"),
                         "status": status,
                         "title": f"{where}: {figures.chance(odds.chance)} chance, expected result "
                                  f"{figures.money(result, c, signed=True)} a game"}}
        if best is None or odds.chance > best[0]:
            best = (odds.chance, f"Highest chance on the grid: {where}, {figures.chance(odds.chance)}, expected "
                                 f"result {figures.money(result, c, signed=True)} a game. Every cell loses money "
                                 "on average: the single zero gives the house its edge on every spin.")
    yield {"done": True, "shown": {"status": f"{figures.count(len(cells), 'game')}, each solved exactly.",
                                   "best": best[1] if best else ""}}


def comparison_progress(index: int, count: int, choice: systems.Choice, done: int, total: int) -> dict[str, Any]:
    share = min(done, total) / total if total > 0 else 0.0
    return {"progress": {"system": index + 1, "systems": count, "name": choice.label, "done": done,
                         "total": total,
                         "text": f"Solving system {index + 1} of {count}: {choice.label}, "
                                 f"{figures.chance_tick(round(share, 2))} of its work"}}


def ticking(job: Job, line_of: Callable[[int, int], dict[str, Any]]) -> Progress:
    """The engine's progress callback for one solve: the job's, and a progress line emitted
    at most every PROGRESS_EVERY seconds."""
    last = time.monotonic()

    def tick(done: int, total: int) -> None:
        nonlocal last
        job(done, total)
        if time.monotonic() - last >= PROGRESS_EVERY:
            last = time.monotonic()
            job.emit(line_of(done, total))
    return tick


def best_progress(done: int, total: int) -> dict[str, Any]:
    share = min(done, total) / total if total > 0 else 0.0
    return {"progress": {"best": True, "done": done, "total": total,
                         "text": f"Working out the best possible, {figures.chance_tick(round(share, 2))} of its work"}}


def comparison(asked: check.Compared, timing: Timing, job: Job) -> Iterator[dict[str, Any]]:
    """Every system sized first, the ones not worked out said in the first line; then the
    others solved one by one, each with its progress, then the best possible any way of
    betting can do, then the comparison."""
    terms = asked.terms
    try:
        planned = systems.plan(terms, asked.systems)
    except BadSetting as e:
        raise Refused("base_unit", str(e)) from None
    skipped = list(planned.skipped)
    best_refused = ceiling.refused(terms)
    said_first = skipped + ([(ceiling.BEST, best_refused)] if best_refused is not None else [])
    yield {"skipped": skipped_answer(said_first),
           "shown": {"skipped": skipped_text(said_first)}}
    rows: list[systems.Row] = []
    playable = planned.playable
    for index, choice in enumerate(playable):
        yield comparison_progress(index, len(playable), choice, 0, 1)
        tick = ticking(job, functools.partial(comparison_progress, index, len(playable), choice))
        try:
            one = systems.solved(terms, systems.Plan([choice], []), progress=tick)
        except BadSetting as e:
            raise Refused("base_unit", str(e)) from None
        rows += one.rows
        skipped += one.skipped
    rows = systems.by_chance(rows)
    if best_refused is None:
        yield best_progress(0, 1)
        best = best_possible(asked, timing, rows, ticking(job, best_progress))
    else:
        best = {"label": ceiling.BEST.label, "reason": best_refused}
    yield comparison_answer(asked, timing, rows, skipped, best)


def skipped_answer(skipped: list[tuple[systems.Choice, str]]) -> list[dict[str, str]]:
    return [{"label": k.label, "reason": why} for k, why in skipped]


def skipped_text(skipped: list[tuple[systems.Choice, str]]) -> str:
    return " ".join(f"{k.label}: not compared ({why})." for k, why in skipped)


def row_answer(r: systems.Row, timing: Timing, currency: str) -> dict[str, Any]:
    """One row of the comparison: its figures, and their texts in the command line's words."""
    def cash(amount: Money | float, signed: bool = False) -> str:
        return figures.money(amount, currency, signed=signed)

    o, seconds = r.odds, r.odds.expected_spins * timing.seconds_per_spin
    return {"system": r.choice.name, "mode": r.choice.mode, "label": r.choice.label,
            "chance": {"goal": o.chance, "loss_limit": o.loss_limit_chance, "table_limit": o.table_limit_chance},
            "expected_result": r.expected_result, "expected_staked": o.expected_staked,
            "expected_spins": o.expected_spins, "expected_seconds": seconds,
            "largest_stake": o.largest_stake, "median_final_balance": o.median_final_balance,
            "shown": [r.choice.label, figures.chance(o.chance), figures.chance(o.loss_limit_chance),
                      figures.chance(o.table_limit_chance), cash(r.expected_result, True), cash(o.expected_staked),
                      figures.spins(o.expected_spins), figures.duration(seconds), cash(o.largest_stake),
                      cash(o.median_final_balance)]}


def comparison_answer(asked: check.Compared, timing: Timing, rows: list[systems.Row],
                      skipped: list[tuple[systems.Choice, str]], best: dict[str, Any]) -> dict[str, Any]:
    terms, c = asked.terms, asked.currency
    return {
        "setting": {"base_unit": terms.base_unit, "balance": terms.balance, "goal": terms.goal,
                    "max_loss": terms.max_loss, "bet": terms.bet, "wheel": terms.wheel,
                    "when_short": terms.when_short, "table_max": terms.table_max, "currency": c},
        "seconds_per_spin": timing.seconds_per_spin,
        "rows": [row_answer(r, timing, c) for r in rows],
        "skipped": skipped_answer(skipped),
        "house_edge": systems.house_edge_line(terms, rows),
        "best": best,
        "shown": {
            "setting": f"Figures for {setting_text(c, terms.base_unit, terms.balance, terms.goal, terms.max_loss, terms.table_max)}; "
                       f"{terms.bet} bets on a {terms.wheel}-zero wheel; when the next stake cannot be placed: "
                       f"{terms.when_short}.",
            "skipped": skipped_text(skipped),
        },
    }


def best_amounts(t: Setting) -> tuple[Money, Money, Money, Money, Money | None]:
    return t.base_unit, t.balance, t.goal, t.max_loss, t.table_max


def share_answer(r: systems.Row, best: systems.Row) -> dict[str, Any]:
    share = ceiling.share_of_best(r, best)
    return {"label": r.choice.label, "share": share, "shown": "—" if share is None else figures.chance(share)}


def best_possible(asked: check.Compared, timing: Timing, rows: list[systems.Row],
                  progress: Progress) -> dict[str, Any]:
    """The best any way of betting can do at the comparison's terms (any single bet of the
    layout), each system's chance as a share of it, and its policy per balance to draw;
    or why it is not given."""
    c = asked.currency
    row, reason = ceiling.best_row(asked.terms, progress=progress)
    if row is None:
        return {"label": ceiling.BEST.label, "reason": reason}
    odds = row.odds
    assert isinstance(odds, BestOdds)  # the best row's figures carry its policy
    return {
        **row_answer(row, timing, c),
        "shares": [share_answer(r, row) for r in rows],
        "policy": {"balances": [odds.balance_at(i) for i in range(len(odds.stakes))],
                   "stakes": [round(k * odds.base_unit, 2) for k in odds.stakes], "bets": list(odds.bets),
                   "shown_balances": [figures.money(odds.balance_at(i), c) for i in range(len(odds.stakes))],
                   "shown_stakes": [figures.money(round(k * odds.base_unit, 2), c) for k in odds.stakes],
                   "stretches": [s.text(lambda x: figures.money(x, c)) for s in odds.policy],
                   "title": f"The best way of betting for {setting_text(c, *best_amounts(asked.terms))}: "
                            "the stake at each balance"},
    }


def night(asked: tuple[Asked, int], timing: Timing, progress: Progress) -> dict[str, Any]:
    game_asked, games = asked
    s = game_asked.setting
    odds = game_odds(s, progress)
    pace, c = timing.seconds_per_spin, game_asked.currency
    try:
        length = strategy_length(s, progress)
        spins: dict[str, Any] = {"median": length.median, "p90": length.p90, "p99": length.p99,
                                 "spins_stepped": length.spins_stepped, "complete": length.complete}
        length_shown = f"At {figures.duration(pace)} a spin, {length_text(length, pace)}."
    except BadSetting as e:  # a chain too large to step: the night still stands
        spins = {"error": str(e)}
        length_shown = f"How long a game lasts: not worked out ({e})."
    each = night_of(odds, s.balance, games)
    # The bars show the results from the first thousandth of the nights to the last: the far
    # tails would squeeze the rest into a bar or two.
    low, high = each.percentile(0.001), each.percentile(0.999)
    drawn = bars([(r, p) for r, p in each.results if low <= r <= high])
    low_x, high_x = min(drawn[0][0], 0), max(drawn[-1][1], 0)
    return {
        "setting": described(game_asked),
        "games": games,
        "seconds_per_spin": timing.seconds_per_spin,
        "length": spins,
        "night": {"chance_ahead": each.chance_ahead, "chance_behind": each.chance_behind,
                  "expected_result": each.expected_result, "p5": each.p5, "median": each.median,
                  "p95": each.p95, "results": drawn},
        "shown": {
            "status": f"A night of {figures.count(games, 'game')}, each with {setting_text(c, *amounts(s))}.",
            "length": length_shown,
            "ahead": figures.chance(each.chance_ahead), "behind": figures.chance(each.chance_behind),
            **{key: figures.money(round(value, 2), c, signed=True) for key, value in
               (("expected", each.expected_result), ("p5", each.p5), ("median", each.median), ("p95", each.p95))},
            "title": f"Total result of a night of {figures.count(games, 'game')} with {setting_text(c, *amounts(s))}",
            "x_label": f"Total result of the night ({c})",
            "x_ticks": [[t, figures.money(t, c)] for t in ticks(low_x, high_x, X_TICKS)],
            "y_ticks": [[p, figures.chance_tick(p)] for p in ticks(0, max(b[2] for b in drawn), 4)],
            "bar_titles": [f"{figures.money(a, c)} to {figures.money(b, c)}: {figures.chance(p)}" for a, b, p in drawn],
        },
    }


@dataclass(frozen=True)
class Route:
    check: Callable[[Mapping[str, object], Catalog], Any]  # the checked request, or Refused
    answer: Callable[[Any, Timing, Job], Any]  # a dict, or an iterator of them to stream
    streamed: bool = False

    def run(self, asked: Mapping[str, object], catalog: Catalog, job: Job) -> Any:
        """The work of one request, on a solver worker: its check (the size of its chain
        included), then its answer, whose lines a streamed route emits as they come."""
        answer = self.answer(self.check(asked, catalog), catalog.timing, job)
        if not self.streamed:
            return answer
        for line in answer:
            job.emit(line)
        return None


ROUTES = {
    "/api/game": Route(fields.game, game),
    "/api/grid": Route(fields.grid, grid, streamed=True),
    "/api/comparison": Route(fields.comparison, comparison, streamed=True),
    "/api/night": Route(fields.night, night),
    "/api/strategy": Route(fields.steps, steps_game),
}
