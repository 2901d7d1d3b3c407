"""A simulated roulette table: rounds on a clock, chips on a layout, and the ledger.

Timing. A round goes through three phases: open (chips may be placed), closed (the ball
is spinning) and finished (the result is shown and every spot is paid). The table moves
from phase to phase when the player asks about it, waiting on the clock as long as a
real table would:

- `can_I_bet()` waits until betting is open and answers True. When a round is closed,
  that means waiting for its result (`spin_seconds`): the round is settled and the next
  one opens. When the last round has finished, the next one opens at once. When a round
  is open, it answers at once.
- `bet_time_closed()` waits until the open round's betting time (`bet_seconds` from its
  opening) has run out, closes the round and answers True; it answers True at once when
  the round is closed already.
- `result_check(n)` answers the number of the last finished round (n = 1; a larger n
  gives the last n numbers, newest first). A round that is still closed is finished
  first, so a result is never that of an earlier round than the one bet on.

The plug-in's game loop asks `can_I_bet`, places its bets, asks `bet_time_closed`, then
`can_I_bet` again and `result_check`. Under the rules above every pass of that loop
plays exactly one round: its bets go on the open round r, `bet_time_closed` closes r,
the second `can_I_bet` settles r and opens r + 1, and `result_check` reads r's number.
The next pass finds r + 1 open and bets on it. Betting stays open while the player is
clicking, however long that takes: the table closes a round only when asked.

Ledger. The table holds the player's money as an exact decimal. A chip leaves the ledger
when it lands on the layout; when a round finishes, every chip on a winning spot comes
back with its winnings (6 times the chip on a six-line, 9 times on a corner) and the
layout is cleared. A chip the table will not take (betting closed, no chip selected,
not enough money, a spot or round limit reached) is refused: it stays off the layout
and off the ledger, and the refusal is noted in `notices`.
"""
from __future__ import annotations

import operator
from dataclasses import dataclass, field
from decimal import Decimal

from .catalog import CORNER_LIMIT, ROUND_LIMIT, SIX_LINE_LIMIT, Timing
from .clock import Clock
from .layout import Spot, corner, six_line
from .money import exact, show
from .terms import GameTerms
from .wheel import Wheel


@dataclass
class Round:
    number: int
    opened_at: float
    staked: Decimal = Decimal(0)
    returned: Decimal = Decimal(0)
    result: int | None = None


@dataclass
class Table:
    casino: object
    name: object
    currency: object
    bankroll: object
    clock: Clock
    wheel: Wheel
    limits: list[int | float]
    chips: list[int | float]
    timing: Timing = field(default_factory=Timing)
    terms: GameTerms | None = None  # what the player asked to play here, when the host knows

    def __post_init__(self) -> None:
        self.ledger = exact(self.bankroll)
        self.phase = "finished"  # "open", "closed" or "finished" (no round open yet)
        self.rounds: list[Round] = []
        self.layout: dict[Spot, Decimal] = {}
        self.selected_chip: Decimal | None = None
        # ledger_after[s]: the ledger once s rounds have been paid, before any chip of
        # the next round; index 0 is the bankroll.
        self.ledger_after: list[Decimal] = [self.ledger]
        self.notices: list[str] = []
        self.light_until = self.clock.time() + self.timing.light_seconds
        self.muted = False
        self.messages_spoken = 0

    # -- state ---------------------------------------------------------------------

    @property
    def results(self) -> list[int]:
        return [r.result for r in self.rounds if r.result is not None]

    @property
    def current(self) -> Round | None:
        return self.rounds[-1] if self.rounds and self.phase != "finished" else None

    @property
    def on_layout(self) -> Decimal:
        return sum(self.layout.values(), Decimal(0))

    def notice(self, text: str) -> None:
        number = self.rounds[-1].number if self.rounds else 0
        self.notices.append(f"round {number}: {text}")

    # -- phases ----------------------------------------------------------------------

    def _open(self) -> None:
        self.rounds.append(Round(len(self.rounds) + 1, self.clock.time()))
        self.layout.clear()
        self.phase = "open"

    def _close(self) -> None:
        round_ = self.rounds[-1]
        remaining = round_.opened_at + self.timing.bet_seconds - self.clock.time()
        if remaining > 0:
            self.clock.sleep(remaining)
        self.phase = "closed"

    def _finish(self) -> None:
        round_ = self.rounds[-1]
        if self.timing.spin_seconds > 0:
            self.clock.sleep(self.timing.spin_seconds)
        round_.result = self.wheel.spin()
        for spot, chips in self.layout.items():
            if round_.result in spot.numbers:
                round_.returned += chips * spot.returns
        self.ledger += round_.returned
        self.layout.clear()
        self.phase = "finished"
        self.ledger_after.append(self.ledger)

    def can_I_bet(self) -> bool:
        if self.phase == "closed":
            self._finish()
        if self.phase == "finished":
            self._open()
        return True

    def bet_time_closed(self) -> bool:
        if self.phase == "finished":
            self._open()
        if self.phase == "open":
            self._close()
        return True

    def result_check(self, n: object = 1) -> int | list[int]:
        count = operator.index(n)  # type: ignore[arg-type]  # any object: TypeError when not whole
        if count < 1:
            raise ValueError(f"result_check asks for at least 1 result, not {count}")
        if self.phase == "closed":
            self._finish()
        while not self.results:  # nothing shown yet: play a round without bets
            self.bet_time_closed()
            self._finish()
        results = self.results
        return results[-1] if count == 1 else results[::-1][:count]

    def is_light(self) -> bool:
        """True while the table must not be played yet; a True answer takes a short poll."""
        remaining = self.light_until - self.clock.time()
        if remaining <= 0:
            return False
        self.clock.sleep(min(0.5, remaining))
        return True

    # -- chips -------------------------------------------------------------------------

    def select_chip(self, currency: object, chip: object) -> None:
        if currency != self.currency:
            raise ValueError(f"this table plays in {self.currency}, not in {currency!r}")
        value = exact(chip)
        if value not in {exact(c) for c in self.chips}:
            raise ValueError(f"there is no chip of {show(chip)} {self.currency} at this table; "
                             f"chips: {', '.join(show(c) for c in sorted(self.chips, key=exact))}")
        self.selected_chip = value

    def _refusal(self, what: str) -> str | None:
        if self.phase != "open":
            return f"{what} refused: betting is closed"
        if self.selected_chip is None and what != "double":
            return f"{what} refused: no chip is selected"
        return None

    def place(self, spot: Spot) -> bool:
        """One click of the selected chip on `spot`; False when the table refused it."""
        reason = self._refusal(str(spot))
        chip = self.selected_chip
        if reason is None and chip is not None:
            limit = exact(self.limits[CORNER_LIMIT if spot.kind == "corner" else SIX_LINE_LIMIT])
            if chip > self.ledger:
                reason = f"{spot} refused: the balance {show(self.ledger)} is less than the chip {show(chip)}"
            elif self.layout.get(spot, Decimal(0)) + chip > limit:
                reason = f"{spot} refused: more than the spot's limit of {show(limit)}"
            elif self.on_layout + chip > exact(self.limits[ROUND_LIMIT]):
                reason = f"{spot} refused: more than the round's limit of {show(self.limits[ROUND_LIMIT])}"
        if reason is not None or chip is None:
            self.notice(reason or f"{spot} refused")
            return False
        self.ledger -= chip
        self.layout[spot] = self.layout.get(spot, Decimal(0)) + chip
        self.rounds[-1].staked += chip
        return True

    def click_on_six(self, k: object) -> bool:
        return self.place(six_line(k))

    def click_on_square(self, a: object, b: object) -> bool:
        return self.place(corner(a, b))

    def double(self) -> bool:
        """Doubles every chip on the layout, or refuses the whole double."""
        reason = self._refusal("double")
        total = self.on_layout
        if reason is None:
            if total > self.ledger:
                reason = f"double refused: the balance {show(self.ledger)} is less than the {show(total)} on the layout"
            elif 2 * total > exact(self.limits[ROUND_LIMIT]):
                reason = f"double refused: more than the round's limit of {show(self.limits[ROUND_LIMIT])}"
            else:
                for spot, chips in self.layout.items():
                    limit = exact(self.limits[CORNER_LIMIT if spot.kind == "corner" else SIX_LINE_LIMIT])
                    if 2 * chips > limit:
                        reason = f"double refused: {spot} would pass its limit of {show(limit)}"
                        break
        if reason is not None:
            self.notice(reason)
            return False
        self.ledger -= total
        for spot in self.layout:
            self.layout[spot] *= 2
        self.rounds[-1].staked += total
        return True
