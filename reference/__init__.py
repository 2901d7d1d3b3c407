"""Plain Python renderings of the system, for the tests and the benchmarks."""
