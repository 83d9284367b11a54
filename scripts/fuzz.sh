#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds each (20 by
# default), starting from its seed corpus; new inputs go to a scratch copy.
# With JOBS, that many targets run side by side and the build uses as many
# jobs (else all cores build and one target runs at a time).
# A crash leaves its input in build/fuzz/crashes: minimise it, fix the
# fault, and keep the input in the target's corpus folder.
#   scripts/fuzz.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
jobs="${2:-}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang is not installed (scripts/setup.sh installs it); skipped"
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${jobs:-$(nproc)}" --target $(ls tests/fuzz/corpus | sed 's/^/fuzz_/')
mkdir -p build/fuzz/crashes

# Each target's output goes to its log; its last lines are printed when it ends.
fuzz_one() {
  local name=$1 scratch="build/fuzz/corpus/$1" log="build/fuzz/logs/$1.log" result=0
  mkdir -p "$scratch" build/fuzz/logs
  cp -n "tests/fuzz/corpus/$name/"* "$scratch"/ 2>/dev/null || true
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0" \
    "build/fuzz/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/crashes/$name-" "$scratch" >"$log" 2>&1 || result=$?
  echo "== fuzz_$name for ${seconds}s (exit $result, log $log)"
  tail -n 3 "$log"
  return "$result"
}

status=0
pids=()
for corpus in tests/fuzz/corpus/*/; do
  if [ "${#pids[@]}" -ge "${jobs:-1}" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
  fuzz_one "$(basename "$corpus")" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
