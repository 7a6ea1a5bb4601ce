# Shared settings of the build scripts (sourced, not run).
# JEX_SANITIZE=address|thread|threadsafety picks a checked build in its own
# folder: ASan+UBSan, TSan, or clang's lock analysis (compile only).
# JEX_WERROR=1 makes every compiler warning an error (CI sets it).
JEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JEX_SANITIZE=${JEX_SANITIZE:-}
JEX_WERROR=${JEX_WERROR:-0}
JEX_BUILD_DIR=${JEX_BUILD_DIR:-$JEX_ROOT/build${JEX_SANITIZE:+-$JEX_SANITIZE}}
JEX_JOBS=${JEX_JOBS:-$(nproc)}
if [ "$JEX_SANITIZE" = threadsafety ]; then
  export CC=${CC:-clang} CXX=${CXX:-clang++}
fi

# ccache must ignore the build folder's path and the precompiled header's
# time stamps, or every compile that uses the header misses the cache.
export CCACHE_BASEDIR=$JEX_ROOT
export CCACHE_NOHASHDIR=true
export CCACHE_DEPEND=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export LC_ALL=C.UTF-8

# Sanitizer run-time settings: fail on the first report. Leak checks are on
# (detect_leaks=1); lsan.supp lists only what third-party libraries keep
# until exit. intercept_tls_get_addr=0: this
# compiler's leak checker misreads the dynamic thread-local blocks of the
# modules GStreamer loads and crashes its exit scan on a garbage range (most
# runs of a capture test under load); without the interception it scans the
# threads' stacks and static thread-local blocks only.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:halt_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$JEX_ROOT/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$JEX_ROOT/scripts/tsan.supp}

jex_build() {
  bash "$JEX_ROOT/scripts/setup.sh"
  local werror
  case "$JEX_WERROR" in
    0) werror=OFF ;;
    1) werror=ON ;;
    *) echo "JEX_WERROR must be 0 or 1, not '$JEX_WERROR'" >&2; return 2 ;;
  esac
  cmake -S "$JEX_ROOT" -B "$JEX_BUILD_DIR" -G Ninja -DJEX_SANITIZE="$JEX_SANITIZE" -DJEX_WERROR="$werror" >/dev/null
  cmake --build "$JEX_BUILD_DIR" -j "$JEX_JOBS" "$@"
}
