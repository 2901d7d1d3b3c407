"""The commands, one module each: its request, its options, its run function and the steps
the tour shares."""
