#!/usr/bin/env bash
# Runs every program of the target tests' table and dialect folders built
# for the Corvid on the concrete machine, not only the sample CI runs
# (a few seconds: one process is enough).
#   scripts/soak-corvid-programs.sh [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 3 --target test_target
cd "build/$preset"
TSW_CORVID_RUN_PROGRAMS=all bin/test_target --gtest_filter='Programs/CorvidRunTest.*' --gtest_brief=1
