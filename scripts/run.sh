#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Emulated units are
# used only when JEX_EMULATED_DEVICES names them (for example "5730,5790").
set -euo pipefail
source "$(dirname "$0")/env.sh"
# The build speaks (on stderr) only when it has something to build or fails.
jex_build --target jex_demo 2>&1 | { grep -v '^ninja: no work to do\.$' || true; } >&2
exec "$JEX_BUILD_DIR/tools/demo/jex_demo" "$@"
