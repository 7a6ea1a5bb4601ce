#!/usr/bin/env bash
# Runs the units and engine benchmarks' "poll" and "wait" ways on the last
# commit whose packet engines could still cycle every pollInterval, beside
# this tree's "sleep", for the comparison the benchmarks once made in one run.
# Usage: bench/compare-earlier.sh [SECONDS] [REV]  (default 60 s; REV: that
# commit). Builds REV in a worktree under /tmp (ccache makes it quick).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
rev=${2:-$(git -C "$here" log -1 --format=%H -S SetFixedCycleForTesting -- src/core/pod/AsyncPod.h)^}
old=$(mktemp -d /tmp/jex-earlier.XXXXXX)
trap 'git -C "$here" worktree remove --force "$old" >/dev/null 2>&1 || true' EXIT
git -C "$here" worktree add --detach "$old" "$rev" >/dev/null
source "$here/scripts/env.sh"
for tree in "$old" "$here"; do
  JEX_ROOT=$tree CCACHE_BASEDIR=$tree cmake -S "$tree" -B "$tree/build" -G Ninja >/dev/null
  cmake --build "$tree/build" -j "$JEX_JOBS" --target bench_units bench_engine >/dev/null
done
for rate in 400 2000; do
  for mode in poll wait; do
    "$old/build/bench/units/bench_units" --one "$rate" "$mode" "$seconds"
    "$old/build/bench/engine/bench_engine" --one "$rate" "$mode" "$seconds"
  done
  "$here/build/bench/units/bench_units" --one "$rate" sleep "$seconds"
  "$here/build/bench/engine/bench_engine" --one "$rate" sleep "$seconds"
done
