#!/usr/bin/env bash
# Usage: xdisplay.sh COMMAND [ARG...]
# Runs COMMAND on a virtual X server of its own (1280x1024, 24 bits) and
# exits with its status. The server picks a free display number itself and
# tells it on a pipe (-displayfd), so runs started at the same moment never
# meet on one display, whatever lock files earlier runs left behind.
# The server never resets (-noreset): by default it resets each time its last
# client leaves, and a program that connects during that reset is dropped
# ("could not connect to display"), which a road's own polling with xdotool
# brought about now and then on a busy machine.
set -uo pipefail
command -v Xvfb >/dev/null || { echo "missing Xvfb (scripts/packages.txt: xvfb)" >&2; exit 1; }
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its number once it accepts clients; it closes the pipe
# without one when it cannot start.
number=""
read -r -t 30 number <"$work/display" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
