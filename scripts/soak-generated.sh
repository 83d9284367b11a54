#!/usr/bin/env bash
# Runs the generated-program tests on every seed of their range, not only
# the sample CI runs: both SDCC's build (held to the generator's values and
# to the table of SDCC's known faults) and ours, in shards side by side.
#   scripts/soak-generated.sh [PRESET] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
jobs=${2:-3}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target test_target
dir="$PWD/build/$preset"

pids=()
for ((shard = 0; shard < jobs; shard++)); do
  (cd "$dir" && TSW_GENERATED_SEEDS=all GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
    bin/test_target --gtest_filter='Seeds/GeneratedProgramTest.*' --gtest_brief=1) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
