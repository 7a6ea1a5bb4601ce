#!/usr/bin/env bash
# The test command on a busy machine: the whole suite three times in a row on
# two cores that a busy loop per core keeps loaded, then the tests of the
# folders that run threads once under ThreadSanitizer the same way. Prints
# "N passed, N skipped, N failed" for each round and names the skipped and
# failed tests; exits non-zero when any test failed. A test that skips itself
# (it could not show what it checks) is not counted as passed.
# Not part of CI (it takes long). A test that fails here fails on a lab PC
# that runs other programs: a red round means a fault, not bad luck.
#
#   JEX_STRESS_CORES  the cores to pin to (default 0,1)
#   JEX_STRESS_JOBS   tests run at once (default: one per pinned core)
#   JEX_JOBS          compile jobs for the builds (default: all cores)
# Extra arguments go to every ctest run (for example -R Frame).
set -euo pipefail
unset JEX_SANITIZE JEX_BUILD_DIR
source "$(dirname "$0")/env.sh"

cores=${JEX_STRESS_CORES:-0,1}
IFS=, read -r -a core_list <<<"$cores"
jobs=${JEX_STRESS_JOBS:-${#core_list[@]}}
logs=$JEX_ROOT/build/stress
hogs=()

start_hogs() {
  local core
  for core in "${core_list[@]}"; do
    taskset -c "$core" bash -c 'while :; do :; done' &
    hogs+=("$!")
  done
}

stop_hogs() {
  local pid
  for pid in "${hogs[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  hogs=()
}
trap stop_hogs EXIT

# Builds outside the rounds, on every core: the rounds time only the tests.
build() {
  (
    export JEX_SANITIZE=$1
    shift
    JEX_BUILD_DIR=$JEX_ROOT/build${JEX_SANITIZE:+-$JEX_SANITIZE}
    jex_build "$@"
  )
}

failures=0
# round NAME BUILD_DIR CTEST_ARGS...: runs ctest pinned beside the hogs.
round() {
  local name=$1 dir=$2 log=$logs/$1.log
  shift 2
  start_hogs
  (cd "$dir" && taskset -c "$cores" ctest -j "$jobs" --timeout 600 --output-on-failure "$@") >"$log" 2>&1 || true
  stop_hogs
  local summary total failed skipped
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    echo "$name: no ctest summary (see $log)"
    failures=$((failures + 1))
    return
  fi
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")
  # ctest counts a skipped test among the passed ones; it lists it under
  # "The following tests did not run:" as "(Skipped)".
  skipped=$(grep -cE '^\s+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  echo "$name: $((total - failed - skipped)) passed, $skipped skipped, $failed failed"
  if [ "$skipped" -gt 0 ]; then
    grep -E '^\s+[0-9]+ - .* \(Skipped\)$' "$log" || true
  fi
  if [ "$failed" -gt 0 ]; then
    sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    failures=$((failures + failed))
  fi
}

mkdir -p "$logs"
build "" >/dev/null
build thread --target jex_threaded_tests >/dev/null
echo "pinned to cores $cores with a busy loop on each, $jobs tests at once; logs in $logs"
for i in 1 2 3; do
  round "round-$i" "$JEX_ROOT/build" "$@"
done
round "thread" "$JEX_ROOT/build-thread" -L "$(cat "$JEX_ROOT/build-thread/threaded_labels.txt")" "$@"
[ "$failures" -eq 0 ]
