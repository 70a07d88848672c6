#!/usr/bin/env bash
# Runs one test program on an X server of its own: Xvfb picks a free display itself (-displayfd), so
# tests started together never race for a number. The server ends with the test. KV_XVFB_SCREEN sets
# the screen (WIDTHxHEIGHTxDEPTH) for a test about a smaller one.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${KV_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
read -r -t 30 number <"$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
  echo "run-xvfb: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
