"""Recording stand-in for the host's live statistics window (see fakehost)."""
from fakehost import answer


class LiveGraph:
    def __init__(self, title, strategy, icon, initial_balance):
        answer("LiveGraph", title, strategy, icon, initial_balance)

    def update_graph(self, strategy, spins, balances, stake):
        return answer("update_graph", strategy, spins, balances, stake)

    def keep_alive(self):
        return answer("keep_alive")

    def run(self):
        return answer("run")
