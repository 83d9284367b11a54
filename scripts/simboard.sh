#!/bin/sh
# Starts the simulated board: a board without hardware whose programs run on
# the Z180 simulator (sz80, installed by scripts/setup.sh), and sets up the
# IDE's settings named "simboard" to reach it, so that the IDE started with
# `scripts/tsw.sh -c simboard` debugs on it with nothing to set. It runs
# until Ctrl+C. With "serial" it also serves the serial link on a
# pseudo-terminal and prints its device.
#
#   scripts/simboard.sh [PASS_PHRASE] [PORT] [serial]
#
# The board has a Z180, and no simulator here runs the Corvid's code, so it
# cannot take the Corvid that the IDE assumes by default: its settings take
# the Z180 instead. They are a tree of their own, so that the settings of a
# real board stay as they are. TSW_BUILD_BIN names the folder of the built
# programs when it is not build/default/bin.
set -eu
usage="usage: scripts/simboard.sh [PASS_PHRASE] [PORT] [serial]"
case "${1:-}" in
-h | --help)
  echo "$usage"
  exit 0
  ;;
-*)
  echo "$usage" >&2
  exit 2
  ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
pass=${1:-tessel}
port=${2:-4244}
serial=
[ "${3:-}" = serial ] && serial=--serial
bin=${TSW_BUILD_BIN:-$root/build/default/bin}
if [ ! -x "$bin/tsw_simboard" ] || [ ! -x "$bin/tswcc" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j4 --target tsw_simboard_tool tswcc
fi
command -v sz80 >/dev/null || {
  echo "sz80 is missing: run scripts/setup.sh" >&2
  exit 1
}
# The IDE's settings file of the "-c simboard" tree (the IDE's version text
# and the switch's text).
settings=${XDG_CONFIG_HOME:-$HOME/.config}/Brindle/TSW/Corvid/7.06Psimboard.ini

# Writes the values the IDE needs to reach the board at 127.0.0.1 and $1
# into the settings file, keeping every other line of it.
write_settings() {
  mkdir -p "$(dirname "$settings")"
  [ -f "$settings" ] || : >"$settings"
  # 127.0.0.1 as the IDE keeps it: in network byte order, read as a number.
  printf '%s\t%s\t%s\n' \
    "Tessel C" "Assume Corvid CPU" 0 \
    "Tessel C Communications" UseTCP 1 \
    "Tessel C Communications" "Net Address" 16777343 \
    "Tessel C Communications" "String Net Address" 127.0.0.1 \
    "Tessel C Communications" "TCP Port" "$1" |
    awk -F'\t' '
      function flush(section, i) {
        for (i = 1; i <= n; i++)
          if (tolower(sec[i]) == tolower(section) && !done[i]) {
            print key[i] "=" val[i]
            done[i] = 1
          }
      }
      FNR == NR { n++; sec[n] = $1; key[n] = $2; val[n] = $3; next }
      /^\[.*\]$/ { flush(current); current = substr($0, 2, length($0) - 2); print; next }
      {
        name = $0
        sub(/=.*/, "", name)
        for (i = 1; i <= n; i++)
          if (tolower(sec[i]) == tolower(current) && tolower(key[i]) == tolower(name)) {
            if (!done[i]) print key[i] "=" val[i]
            done[i] = 1
            next
          }
        print
      }
      END {
        flush(current)
        for (i = 1; i <= n; i++)
          if (!done[i]) {
            print "[" sec[i] "]"
            flush(sec[i])
          }
      }' - "$settings" >"$settings.new"
  mv "$settings.new" "$settings"
}

# The board starts with its kernel, as a board on the network keeps its own.
kernel=$(mktemp -d)
trap 'rm -rf "$kernel"' EXIT
trap 'exit 130' INT TERM
cp "$root/target/SIMBIOS.C" "$kernel/"
(cd "$kernel" && "$bin/tswcc" -cpu z180 -lib "$root/target/LIB.DIR" -kernel SIMBIOS.C >&2)
"$bin/tsw_simboard" --pass "$pass" --port "$port" --kernel "$kernel/SIMBIOS.bin" $serial | {
  # A board that did not start said why on its own.
  read -r address listening || exit 1
  write_settings "$listening"
  echo "The simulated board listens at $address, port $listening, until Ctrl+C."
  echo "Start the IDE on it: scripts/tsw.sh -c simboard [file.c]"
  echo "  (the IDE's settings named simboard reach the board; the board has a Z180)."
  echo "The IDE asks for the pass phrase \"$pass\"."
  if [ -n "$serial" ] && read -r device; then
    echo "Serial link: port device $device."
  fi
  cat >/dev/null
}
