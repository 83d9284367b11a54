#!/usr/bin/env bash
# Builds the optimised preset and prints the benchmarks' figures. A
# benchmark whose work fails prints an ERROR line in place of that figure
# and exits 1; the others still run, and the script then exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
benches=(bench_document bench_link bench_errorlist bench_editor bench_declarations bench_long_line bench_settings
  bench_step bench_help_page)
cmake --build --preset default -j 3 --target "${benches[@]}"
status=0
for bench in "${benches[@]}"; do
  build/default/bin/$bench || status=1
done
# Against tcc and SDCC: built only where SDCC and the simulator are installed.
if cmake --build --preset default -j 3 --target bench_code_quality bench_compile_speed 2>/dev/null; then
  build/default/bin/bench_code_quality || status=1
  build/default/bin/bench_compile_speed || status=1
fi
exit $status
