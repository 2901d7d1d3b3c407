#!/usr/bin/env bash
# The test suite with the interpreter of an environment the project is installed in:
#   tools/run_tests.sh PYTHON [pytest arguments]
# First the plug-in's installed modules against their stubs (the exact-odds package carries
# its own annotations), then pytest, with the recording stand-ins
# of the host modules (tests/fakes) on the path.
set -euo pipefail
cd "$(dirname "$0")/.."
python=$1
shift
export PYTHONPATH=tests/fakes
"$python" -m mypy.stubtest Drifting_Lanterns Add_strategy_Drifting_Lanterns
exec "$python" -m pytest "$@"
