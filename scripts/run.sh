#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program: the application's
# window, on emulated units when JEX_EMULATED_DEVICES names them (for example
# "5730,5790"). Without a display it says so and runs an experiment without a
# window instead (tools/demo), passing the options on to it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
# The build speaks (on stderr) only when it has something to build or fails.
quiet_build() {
  jex_build --target "$1" 2>&1 | { grep -v '^ninja: no work to do\.$' || true; } >&2
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the experiment without a window (tools/demo) instead." >&2
  quiet_build jex_demo
  exec "$JEX_BUILD_DIR/tools/demo/jex_demo" "$@"
fi
if [ $# -gt 0 ]; then
  echo "The window takes no options; $* is for the run without a window (tools/demo)." >&2
fi
quiet_build jex
# The windows go through X (GLX for the OpenGL plots), also on a Wayland desktop.
if [ -n "${DISPLAY:-}" ]; then export GDK_BACKEND=${GDK_BACKEND:-x11}; fi
exec "$JEX_BUILD_DIR/src/app/gui/jex"
