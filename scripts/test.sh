#!/usr/bin/env bash
# Builds the project and runs every test: once optimised, once under the
# address and undefined-behaviour sanitizers. At its end it prints the time
# of each step, so that the cost of the suite shows in every log.
#
# The optimised half runs each test in a process of its own (ctest), then
# each test executable once more as a whole, its tests in random order: no
# test may lean on what an earlier one left behind. The sanitized half runs
# each executable as a whole in random order only, as starting a sanitized
# process per test costs more than the tests; and it leaves out the tests
# whose work is SDCC's, cc65's, or our Z180 library's on the simulator, where
# no code of ours runs but the test runner, which the optimised half runs.
set -euo pipefail
cd "$(dirname "$0")/.."

# The gtest filter of what the sanitized half leaves out.
readonly sanitized_leave_out='Seeds/GeneratedProgramTest.AgreesOnTheOracle/*:Programs/DifferentialTableTest.AgreesWithStatedValuesOnTheOracle/*:Programs/Cc65TableTest.*:Z180RuntimeTest.*:Z180KernelTest.*'
# Tests an executable gives each shard of its whole run.
readonly tests_per_shard=50
# A shard still running after this long hangs (a dialog nobody answers, a
# board nobody serves): it fails with the log of what it did, rather than
# holding the run until the CI's own limit.
readonly shard_limit_seconds=600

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

# Every test executable of a preset as a whole, its tests in random order,
# side by side, the long ones in shards; the arguments go to each
# executable.
whole_executables() {
  local dir="$PWD/build/$1"
  shift
  local logs
  logs=$(mktemp -d)
  local pids=() names=()
  for exe in "$dir/bin"/test_*; do
    local count shards
    count=$("$exe" --gtest_list_tests "$@" | grep -c '^  ' || true)
    shards=$(((count + tests_per_shard - 1) / tests_per_shard))
    ((shards > $(nproc))) && shards=$(nproc)
    ((shards < 1)) && shards=1
    for ((shard = 0; shard < shards; shard++)); do
      local name
      name="$(basename "$exe")-$shard"
      (cd "$dir" &&
        QT_QPA_PLATFORM=offscreen TSW_BUILD_BIN="$dir/bin" \
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS="suppressions=$dir/../../cmake/lsan.supp:print_suppressions=0" \
        timeout --kill-after=10 "$shard_limit_seconds" "$exe" --gtest_shuffle --gtest_brief=1 "$@") \
        >"$logs/$name.log" 2>&1 &
      pids+=($!)
      names+=("$name")
    done
  done
  local status=0
  for i in "${!pids[@]}"; do
    local shard_status=0
    wait "${pids[$i]}" || shard_status=$?
    if ((shard_status != 0)); then
      if ((shard_status == 124)); then
        echo "-- ${names[$i]} did not end within $shard_limit_seconds s:"
      else
        echo "-- ${names[$i]} failed with status $shard_status:"
      fi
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
  if [ "$preset" = default ]; then
    step "default: ctest" ctest --preset default --schedule-random
    step "default: shuffled whole" whole_executables default
  else
    step "sanitize: shuffled whole" whole_executables sanitize --gtest_filter="-$sanitized_leave_out"
  fi
done
