#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L util to run one folder's tests).
set -euo pipefail
source "$(dirname "$0")/env.sh"
jex_build
cd "$JEX_BUILD_DIR"
ctest -j "$JEX_JOBS" --output-on-failure --timeout 600 "$@"
