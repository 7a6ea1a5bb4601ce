#!/usr/bin/env bash
# Runs one command under a private Xvfb server that picks its own display
# number, so that GUI test processes started in parallel never race for one.
set -u
if [ -n "${JEX_USE_DISPLAY:-}" ]; then exec "$@"; fi
dir=$(mktemp -d)
fifo="$dir/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 20 display <"$fifo" || true
if [ -z "$display" ]; then
  echo "run-with-xvfb: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  kill "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 "$@"
rc=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
rm -rf "$dir"
exit $rc
