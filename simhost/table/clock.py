"""The clock the simulated host and the plug-in share during a game.

The plug-in paces itself with `time.sleep` and measures a game with `time.time`, both
looked up through its module namespace. For an accelerated game the host binds a
`Clock` to the name `time` there, so the plug-in's sleeps advance the clock at once (or
after a short real pause) while its timestamps stay consistent with them.
"""
from __future__ import annotations

import time as _time
from typing import Callable


class Clock:
    """`time()` and `sleep()` with the meaning of the `time` module, run `speed` times faster.

    speed 1 is real time. A larger speed sleeps seconds/speed for real while the clock
    moves on by the full amount; speed `math.inf` never sleeps for real. An accelerated
    clock advances only through `sleep`, so a game's recorded duration is the sum of the
    pauses of the plug-in and the table, the same on every run with the same seed.
    Any other attribute (`strftime`, `monotonic`, ...) is the real `time` module's.
    """

    def __init__(self, speed: float = 1.0) -> None:
        if not speed > 0:
            raise ValueError(f"the clock's speed must be positive, not {speed!r}")
        self.speed = float(speed)
        self._origin = _time.time()
        self._elapsed = 0.0
        # Told the seconds left, once a second, while a real-time clock waits longer than
        # one (then 0 when the wait is over): a status line's countdown.
        self.waiting: Callable[[float], object] | None = None

    @property
    def real_time(self) -> bool:
        return self.speed == 1.0

    def time(self) -> float:
        if self.real_time:
            return _time.time()
        return self._origin + self._elapsed

    def sleep(self, seconds: float) -> None:
        seconds = float(seconds)
        if seconds < 0:
            raise ValueError("sleep length must be non-negative")
        if self.real_time:
            if self.waiting is None or seconds <= 1:
                _time.sleep(seconds)
                return
            remaining = seconds
            while remaining > 0:
                self.waiting(remaining)
                piece = min(1.0, remaining)
                _time.sleep(piece)
                remaining -= piece
            self.waiting(0.0)
            return
        self._elapsed += seconds
        pause = seconds / self.speed
        if pause > 0:
            _time.sleep(pause)

    def __getattr__(self, name: str) -> object:
        return getattr(_time, name)
