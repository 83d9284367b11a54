#!/usr/bin/env bash
# Runs the tests on a busy machine and counts the runs that pass: no test may
# lean on the machine being idle, nor fail for anything but a wrong result.
#   scripts/under-load.sh [ROUNDS] [COPIES] [PRESET]
#     every test executable COPIES times side by side, ROUNDS times over;
#     a copy passes a round when every executable of it passes.
#   scripts/under-load.sh --suite [RUNS] [PRESET]
#     the whole suite as CI's ctest runs it (a job per core), RUNS times.
# Beside the tests run BUSY_PER_CORE busy processes per core (1, or 2 with
# --suite) and a process that holds all the memory the machine has free
# but KEEP_FREE_MB (4096; "off" for none). That process goes first should
# memory run out all the same. The build uses BUILD_JOBS jobs (a core each).
set -euo pipefail
cd "$(dirname "$0")/.."

suite=false
if [ "${1:-}" = --suite ]; then
  suite=true
  shift
fi
if $suite; then
  rounds=${1:-3}
  copies=1
  preset=${2:-default}
  busy_per_core=${BUSY_PER_CORE:-2}
else
  rounds=${1:-4}
  copies=${2:-3}
  preset=${3:-default}
  busy_per_core=${BUSY_PER_CORE:-1}
fi
keep_free_mb=${KEEP_FREE_MB:-4096}
dir="$PWD/build/$preset"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${BUILD_JOBS:-$(nproc)}"

load=()
stop_load() { [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true; }
trap stop_load EXIT
for ((i = 0; i < busy_per_core * $(nproc); i++)); do
  (while :; do :; done) &
  load+=($!)
done
if [ "$keep_free_mb" != off ]; then
  available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
  hold_mb=$((available_mb - keep_free_mb))
  if ((hold_mb > 0)); then
    python3 -c '
import sys, time
with open("/proc/self/oom_score_adj", "w") as f:
    f.write("1000")
held = b"\x01" * (int(sys.argv[1]) << 20)
time.sleep(1e9)' "$hold_mb" &
    load+=($!)
    echo "holding $hold_mb MiB of the $available_mb MiB free"
  fi
fi

logs=$(mktemp -d)
passed=0 runs=0
begin=$SECONDS
for ((round = 1; round <= rounds; round++)); do
  round_begin=$SECONDS
  if $suite; then
    log="$logs/run$round.log"
    if (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest -j "$(nproc)" --schedule-random --output-on-failure) \
      >"$log" 2>&1; then
      passed=$((passed + 1))
    else
      echo "-- run $round failed:"
      sed -n '/The following tests FAILED/,$p' "$log"
      grep -E -B2 -A12 '^\S+: Failure|^\[  FAILED  \]' "$log" | head -80 || true
    fi
    grep -E '^[0-9]+% tests passed' "$log" || true
    runs=$((runs + 1))
    echo "run $round: $((SECONDS - round_begin)) s"
    continue
  fi
  pids=() names=() copy_of=()
  for ((copy = 1; copy <= copies; copy++)); do
    for exe in "$dir/bin"/test_*; do
      name="round$round-copy$copy-$(basename "$exe")"
      (cd "$dir" && QT_QPA_PLATFORM=offscreen TSW_BUILD_BIN="$dir/bin" \
        "$exe" --gtest_shuffle --gtest_brief=1) >"$logs/$name.log" 2>&1 &
      pids+=($!)
      names+=("$name")
      copy_of+=("$copy")
    done
  done
  failed=()
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed[${copy_of[$i]}]=1
      echo "-- ${names[$i]} failed:"
      grep -E -A12 '^\[  FAILED  \]|Failure' "$logs/${names[$i]}.log" | head -40 || true
    fi
  done
  runs=$((runs + copies))
  passed=$((passed + copies - ${#failed[@]}))
  echo "round $round: $((SECONDS - round_begin)) s"
done
rm -rf "$logs"
echo "$passed of $runs runs passed under load ($((SECONDS - begin)) s)"
[ "$passed" -eq "$runs" ]
