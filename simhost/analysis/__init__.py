"""The exact odds as the host uses them: the engine's adapter, the grid, the report, the ranking and the charts."""
from .engine import (MAX_STATES, BadSetting, EngineMissing, Progress, Setting, check_size, limit_held, limit_text,
                     odds_at, positions, size, solve, solve_all, solve_strategy, strategy_names,
                     layout_bet_names, solve_best, load_strategy, bet_edge, sized, Unplayable, LANTERNS)
from .position import GoalChance, PositionTracker
from .grid import DEFAULT_GOALS, DEFAULT_LOSSES, MAX_POINTS, Grid, axis, compute, default_bounds, largest_cell
from .ranking import Ranking, fitting, rank_candidates, verdict
from .report import report
from .sampling import GAMES_PER_ESTIMATE, measured_by_estimate, wilson
from .charts import candidates_chart, grid_chart
from . import comparison
from . import ceiling

__all__ = ["BadSetting", "DEFAULT_GOALS", "DEFAULT_LOSSES", "EngineMissing", "GAMES_PER_ESTIMATE", "Grid",
           "GoalChance", "MAX_POINTS", "MAX_STATES", "PositionTracker", "Progress", "Ranking", "Setting", "axis",
           "candidates_chart", "check_size", "comparison", "compute", "default_bounds", "fitting", "limit_held", "limit_text",
           "grid_chart", "largest_cell", "measured_by_estimate", "odds_at", "positions", "rank_candidates", "report",
           "size", "solve", "solve_all", "solve_strategy", "strategy_names", "verdict", "wilson",
           "layout_bet_names", "solve_best", "ceiling", "load_strategy", "bet_edge", "sized", "Unplayable", "LANTERNS"]

# How long a game lasts and the night of several games.
from .engine import night_of, strategy_length
from .night import MOST_GAMES, length_text, night_chart, night_lines

__all__ += ["MOST_GAMES", "length_text", "night_chart", "night_lines", "night_of", "strategy_length"]

# A player's own step table in its JSON form, as the odds page sends it.
from .engine import TooBig, solve_steps, step_table

__all__ += ["TooBig", "solve_steps", "step_table"]
