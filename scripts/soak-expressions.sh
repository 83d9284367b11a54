#!/usr/bin/env bash
# Runs thousands of generated expression programs on the simulator, three
# at a time, and keeps each disagreement as a minimal reproducer. DEPTH
# nests the expressions deeper than the 4 operator levels of the CI seeds.
#   scripts/soak-expressions.sh [COUNT] [FIRST_SEED] [OUT_DIR] [PRESET] [sdcc|tswcc] [DEPTH]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/seed_shards.sh

count=${1:-3000}
first=${2:-1000}
out=${3:-build/soak}
preset=${4:-dev}
compiler=${5:-sdcc}
depth=${6:-4}
jobs=3

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target tsw_expr_soak
soak="build/$preset/bin/tsw_expr_soak"

# Each program is built once and shrunk programs are many: SDCC's builds are
# not kept.
export TSW_SDCC_CACHE=
run_seed_shards "$jobs" "$count" "$first" "$out" "$soak" "$compiler" "$depth"
