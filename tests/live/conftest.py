from live_game import game  # noqa: F401  (the fixture of the live-play tests)
