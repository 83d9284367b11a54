#!/usr/bin/env bash
# Runs every test executable COPIES times side by side, beside a busy
# process per core, ROUNDS times over, and counts the runs that pass: no
# test may lean on the machine being idle.
#   scripts/under-load.sh [ROUNDS] [COPIES] [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-4}
copies=${2:-3}
preset=${3:-default}
dir="$PWD/build/$preset"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"

busy=()
stop_busy() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for ((core = 0; core < $(nproc); core++)); do
  (while :; do :; done) &
  busy+=($!)
done

logs=$(mktemp -d)
passed=0 runs=0
# A copy passes a round when every executable of it passes.
for ((round = 1; round <= rounds; round++)); do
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
      grep -E '^\[  FAILED  \]|Failure' "$logs/${names[$i]}.log" | head -20 || true
    fi
  done
  runs=$((runs + copies))
  passed=$((passed + copies - ${#failed[@]}))
done
rm -rf "$logs"
echo "$passed of $runs copies passed under load"
[ "$passed" -eq "$runs" ]
