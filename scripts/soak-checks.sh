#!/usr/bin/env bash
# Runs the target tests' tables with the run-time checks (index, pointer
# and stack) all on, then all off, on both processors: every program of the
# differential table (our Z180 build against SDCC's results, the Corvid
# build on the concrete machine) and of the dialect table, in shards side
# by side (the test binary's own shards). CI runs the tables with the
# configuration's default checks (index and pointer on, stack off), and a
# sample of the differential table, the waiting-operand table and the
# generated-program sample with the checks on and off;
# `TSW_RUNTIME_CHECKS=on scripts/soak-programs.sh` (or off) runs thousands
# of generated programs so.
#   scripts/soak-checks.sh [PRESET] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/seed_shards.sh

preset=${1:-default}
jobs=${2:-3}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target test_target
dir="$PWD/build/$preset"

tables='Programs/DifferentialTableTest.OurCompiler*:Programs/CorvidRunTest.*:Programs/DialectTableTest.*'

# One shard of the tables with the checks $checks: its index among the
# JOBS shards.
run_test_shard() {
  (cd "$dir" && TSW_RUNTIME_CHECKS=$checks TSW_CORVID_RUN_PROGRAMS=all GTEST_TOTAL_SHARDS=$jobs \
    GTEST_SHARD_INDEX=$1 bin/test_target --gtest_filter="$tables" --gtest_brief=1)
}
status=0
for checks in on off; do
  echo "run-time checks $checks"
  run_seed_shards "$jobs" "$jobs" 0 "" run_test_shard || status=1
done
exit "$status"
