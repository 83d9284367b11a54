#!/usr/bin/env bash
# Compiles thousands of mutated programs (the target tests' programs and the
# compile fuzz corpus, each changed a few times at random) with the sanitized
# tswcc, two at a time, and keeps every input that crashed it, drew a
# sanitizer report, did not end in time, or ended in anything but a clean
# compile or numbered errors where they stand, in OUT_DIR with what it printed.
#   scripts/soak-mutations.sh [COUNT] [FIRST_SEED] [OUT_DIR] [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/seed_shards.sh

count=${1:-3000}
first=${2:-1}
out=${3:-build/soak-mutations}
preset=${4:-sanitize}
jobs=2

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target tswcc tsw_mutation_soak
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
run_seed_shards "$jobs" "$count" "$first" "$out" "build/$preset/bin/tsw_mutation_soak" "build/$preset/bin/tswcc"
