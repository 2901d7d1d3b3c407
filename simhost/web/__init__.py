"""The simulated host on the web: the sample front end, the odds page and its JSON interface."""
