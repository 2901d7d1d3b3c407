"""The simulated table: wheel, clock, layout, chips, catalog, ledger, money and why a game ended."""
from .catalog import (CORNER_LIMIT, HOME_TABLE, LIMIT_NAMES, ROUND_LIMIT, SIX_LINE_LIMIT, Catalog, CatalogError,
                      Timing)
from . import columns, figures
from .chips import best_combination
from .clock import Clock
from .ending import Ending, explain
from .layout import Spot, corner, six_line
from .ledger import LedgerCheck, check as check_ledger
from .money import exact, not_whole_cents, show, whole_cents
from .table import Round, Table
from .terms import BOTH_MODES, CONSERVATIVE, MODES, NORMAL, OPTIONS, STRATEGY, GameTerms, Money
from .wheel import POCKETS, Wheel

__all__ = ["BOTH_MODES", "CONSERVATIVE", "CORNER_LIMIT", "Catalog", "CatalogError", "Clock", "Ending",
           "GameTerms", "HOME_TABLE", "LIMIT_NAMES", "LedgerCheck", "MODES", "Money", "NORMAL", "OPTIONS", "POCKETS",
           "ROUND_LIMIT", "Round", "SIX_LINE_LIMIT", "STRATEGY", "Spot", "Table", "Timing", "Wheel",
           "best_combination", "check_ledger", "columns", "figures", "corner", "exact", "explain", "not_whole_cents",
           "show", "six_line", "whole_cents"]
