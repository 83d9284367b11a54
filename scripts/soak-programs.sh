#!/usr/bin/env bash
# Runs thousands of generated whole programs, three at a time: each built
# by our compiler for both processors and by SDCC, and by cc65 where SDCC
# fails or disagrees and the program has no float. A result is our fault
# where both outside compilers agree against us, or where our two
# processors disagree; every disagreement is kept in OUT_DIR, ours and the
# undecided ones reduced by dropping statements and functions while it
# stays, the outside compilers' whole. At the end each shard prints what
# it ran and what each oracle judged and found. LIMITS "ci" generates as
# the CI sample does, "full" with the generator's own limits.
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
