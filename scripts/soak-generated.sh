#!/usr/bin/env bash
# Runs the generated-program tests on every seed of their range, not only
# the sample CI runs: both SDCC's build (held to the generator's values and
# to the table of SDCC's known faults) and ours, in shards side by side
# (the test binary's own shards: each takes every JOBS-th test).
#   scripts/soak-generated.sh [PRESET] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/seed_shards.sh

preset=${1:-default}
jobs=${2:-3}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target test_target
dir="$PWD/build/$preset"

# One seed per shard: its index among the JOBS shards.
run_test_shard() {
  (cd "$dir" && TSW_GENERATED_SEEDS=all GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$1 \
    bin/test_target --gtest_filter='Seeds/GeneratedProgramTest.*' --gtest_brief=1)
}
run_seed_shards "$jobs" "$jobs" 0 "" run_test_shard
