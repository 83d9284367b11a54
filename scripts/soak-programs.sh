#!/usr/bin/env bash
# Runs thousands of generated whole programs, each built by SDCC and by our
# compiler and run on the simulator, three at a time, and keeps each
# disagreement, reduced by dropping statements and functions while it
# stays, as a reproducer in OUT_DIR; a program SDCC fails on inside itself
# is counted apart and skipped. LIMITS "ci" generates as the CI
# sample does, "full" with the generator's own limits.
#   scripts/soak-programs.sh [COUNT] [FIRST_SEED] [OUT_DIR] [PRESET] [ci|full]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/seed_shards.sh

count=${1:-3000}
first=${2:-1000}
out=${3:-build/soak-programs}
preset=${4:-default}
limits=${5:-full}
jobs=3

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target tsw_program_soak
soak="build/$preset/bin/tsw_program_soak"

run_seed_shards "$jobs" "$count" "$first" "$out" "$soak" "$limits"
