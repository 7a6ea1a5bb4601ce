#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra arguments go to ctest (for example: -L util to run one folder's tests).
# With JEX_SANITIZE=thread only the folders that run threads are built and
# tested; with JEX_SANITIZE=threadsafety every library is compiled with
# clang's lock analysis and nothing runs.
set -euo pipefail
source "$(dirname "$0")/env.sh"
case "$JEX_SANITIZE" in
  threadsafety)
    jex_build --target jex_libraries
    echo "threadsafety: every library compiles clean under -Wthread-safety"
    exit 0
    ;;
  thread)
    jex_build --target jex_threaded_tests
    set -- -L "$(cat "$JEX_BUILD_DIR/threaded_labels.txt")" "$@"
    ;;
  *)
    jex_build
    ;;
esac
cd "$JEX_BUILD_DIR"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest -j "$JEX_JOBS" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log" || status=$?
# CTest's summary line comes before its label and skip lists: repeat it last.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
