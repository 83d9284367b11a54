#!/usr/bin/env bash
# Runs the link soaks (the serial link under random line faults, the TCP/IP
# link against a faulty board) for many more transfers than CI does, once
# per seed, and prints each run's figures.
#   scripts/soak-link.sh [TRANSFERS] [SEEDS] [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."

transfers=${1:-20000}
seeds=${2:-"11 12 13"}
preset=${3:-default}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 4 --target test_link
status=0
for seed in $seeds; do
  TSW_LINK_SOAK_TRANSFERS=$transfers TSW_LINK_SOAK_SEED=$seed \
    "build/$preset/bin/test_link" --gtest_filter='*Soak*' --gtest_brief=1 || status=1
done
exit "$status"
