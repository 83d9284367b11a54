#!/usr/bin/env bash
# Builds the project and runs every test: once optimised, once under the
# address and undefined-behaviour sanitizers. At its end it prints the time
# of each step, so that the cost of the suite shows in every log.
#
# The sanitized half runs what the sanitizers add: every test of our code,
# but not the tests whose work is SDCC's, the simulator's or our Z180
# library's (no code of ours runs there beyond the test runner, which the
# optimised half runs too); see the sanitize test preset. The shuffled
# second pass, which proves that no test leans on what an earlier one left
# behind, runs on the optimised build only: the order a test is run in does
# not depend on how it was compiled.
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
# Runs a step, noting its wall-clock time and the processor time of it and
# every process it waited for.
step() {
  local name=$1 timing
  shift
  timing=$(mktemp)
  local TIMEFORMAT='%R %U %S'
  local status=0
  { time "$@" 2>&3; } 3>&2 2>"$timing" || status=$?
  local wall user sys
  read -r wall user sys <"$timing"
  rm -f "$timing"
  timings+=("$(awk -v name="$name" -v wall="$wall" -v user="$user" -v sys="$sys" \
    'BEGIN { printf "%-28s %8.1f s %10.1f s", name, wall, user + sys }')")
  return "$status"
}

report() {
  echo "== time of each step                  wall    processor"
  printf '%s\n' "${timings[@]}"
  echo "all steps: $SECONDS s"
}
trap report EXIT

# Every test executable of a preset once more as a whole, its tests in
# random order, side by side; test_target, by far the longest, in shards.
shuffled_pass() {
  local dir="$PWD/build/$1" jobs
  jobs=$(nproc)
  local logs
  logs=$(mktemp -d)
  local pids=() names=()
  for exe in "$dir/bin"/test_*; do
    local shards=1
    [ "$(basename "$exe")" = test_target ] && shards=$jobs
    for ((shard = 0; shard < shards; shard++)); do
      local name
      name="$(basename "$exe")-$shard"
      (cd "$dir" &&
        QT_QPA_PLATFORM=offscreen TSW_BUILD_BIN="$dir/bin" \
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
        "$exe" --gtest_shuffle --gtest_brief=1) >"$logs/$name.log" 2>&1 &
      pids+=($!)
      names+=("$name")
    done
  done
  local status=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "-- ${names[$i]} failed:"
      cat "$logs/${names[$i]}.log"
      status=1
    fi
  done
  rm -rf "$logs"
  return "$status"
}

step "setup and checks" bash -c 'scripts/setup.sh && scripts/check_include_arrows.sh'
for preset in default sanitize; do
  echo "== $preset"
  step "$preset: build" bash -c "cmake --preset $preset >/dev/null && cmake --build --preset $preset -j $(nproc)"
  step "$preset: ctest" ctest --preset "$preset" --schedule-random
  if [ "$preset" = default ]; then
    step "$preset: shuffled pass" shuffled_pass "$preset"
  fi
done
