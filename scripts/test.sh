#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L util to run one folder's tests).
set -euo pipefail
source "$(dirname "$0")/env.sh"
jex_build
cd "$JEX_BUILD_DIR"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest -j "$JEX_JOBS" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log" || status=$?
# CTest's summary line comes before its label and skip lists: repeat it last.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
