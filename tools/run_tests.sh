#!/usr/bin/env bash
# The test suite with the interpreter of an environment the project is installed in:
#   tools/run_tests.sh PYTHON [pytest arguments]
# First the installed modules against their stubs, then pytest, with the recording stand-ins
# of the host modules (tests/fakes) on the path.
set -euo pipefail
cd "$(dirname "$0")/.."
python=$1
shift
export PYTHONPATH=tests/fakes
"$python" -m mypy.stubtest Drifting_Lanterns Add_strategy_Drifting_Lanterns drifting_lanterns_odds
exec "$python" -m pytest "$@"
