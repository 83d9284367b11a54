#!/bin/sh
# Starts the simulated board: a board without hardware whose programs run on
# the Z180 simulator (sz80, installed by scripts/setup.sh). It prints what to
# set in the IDE to reach it, and runs until Ctrl+C. With "serial" it also
# serves the serial link on a pseudo-terminal and prints its device.
#
#   scripts/simboard.sh [PASS_PHRASE] [PORT] [serial]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
pass=${1:-tessel}
port=${2:-4244}
serial=
[ "${3:-}" = serial ] && serial=--serial
bin="$root/build/default/bin"
if [ ! -x "$bin/tsw_simboard" ] || [ ! -x "$bin/tswcc" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j4 --target tsw_simboard_tool tswcc
fi
command -v sz80 >/dev/null || { echo "sz80 is missing: run scripts/setup.sh" >&2; exit 1; }
# The board starts with its kernel, as a board on the network keeps its own.
kernel=$(mktemp -d)
trap 'rm -rf "$kernel"' EXIT
trap 'exit 130' INT TERM
cp "$root/target/SIMBIOS.C" "$kernel/"
"$bin/tswcc" -lib "$root/target/LIB.DIR" -kernel "$kernel/SIMBIOS.C" >&2
"$bin/tsw_simboard" --pass "$pass" --port "$port" --kernel "$kernel/SIMBIOS.bin" $serial | {
  read -r address listening
  echo "The simulated board listens at $address, port $listening, until Ctrl+C. In the IDE:"
  echo "  Options > Communications: TCP/IP, Net Address $address, TCP Port $listening (Discover finds it too);"
  echo "  Options > Assume Corvid CPU off: the board has a Z180;"
  echo "  the pass phrase \"$pass\" when the IDE asks for it."
  echo "The IDE's own target library and kernel fit the board: nothing else needs setting."
  if [ -n "$serial" ] && read -r device; then
    echo "Serial link: port device $device."
  fi
  cat >/dev/null
}
