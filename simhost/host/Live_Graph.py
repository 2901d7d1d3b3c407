"""The simulated host's statistics window module, imported by the plug-in as `Live_Graph`."""
from . import live_chart
from .session import current


class LiveGraph(live_chart.LiveGraph):
    """A window of the running simulated host: its status goes to the host's output, its
    chart into the host's chart folder and onto the record of the game just saved."""

    def __init__(self, title: object, strategy: object, icon: object, initial_balance: object) -> None:
        self._host = current()
        super().__init__(title, strategy, icon, initial_balance,
                         charts=self._host.charts_dir, out=self._host.stream)
        self.goal_chance = self._host.goal_chance
        self._host.graphs.append(self)
        self._host.clock.waiting = self.count_down  # a real-time table's waits, counted down


    def run(self) -> None:
        self._host.clock.waiting = None
        game = self._host.games[-1] if self._host.games else None
        table = self._host.last_table
        if table is not None:
            self.currency = str(table.currency)
        if game is not None and game.terms is not None:
            terms = game.terms
            self.goal_line, self.floor_line = terms.target, terms.floor
            self.subtitle = live_chart.game_line(terms, self.currency, game.row[7])
        if game is not None and game.ending is not None:
            self.end_label = game.ending.short
        super().run()
        if self._host.games:
            self._host.games[-1].chart = self.chart
