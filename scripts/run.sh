#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Emulated units are
# used only when JEX_EMULATED_DEVICES names them (for example "5730,5790").
set -euo pipefail
source "$(dirname "$0")/env.sh"
jex_build --target jex_demo
exec "$JEX_BUILD_DIR/tools/demo/jex_demo" "$@"
