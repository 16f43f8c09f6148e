#!/usr/bin/env bash
# The fuzz targets of the parsers of outside input (tests/fuzz, docs/fuzzing.md): a separate CMake configuration in
# build/fuzz, compiled with clang and linked with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh ci                          build, then run every target over its corpus and on for
#                                               TC_FUZZ_SECONDS seconds (default 10), TC_JOBS at a time (test.sh)
#   scripts/fuzz.sh run <target> [seconds]      a longer run of one target (default 600 s); new inputs gather in
#                                               build/fuzz/found/<target>, a crash or hang in build/fuzz/crashes/
#   scripts/fuzz.sh build                       only build
#
# Targets: mmdb_reader, http_request, record_json, filter_rules. Further libFuzzer options go after the seconds
# (run mode), e.g. `scripts/fuzz.sh run mmdb_reader 3600 -jobs=4 -workers=4`.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

tc_fuzz_build() {
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTC_FUZZ_SECONDS="${TC_FUZZ_SECONDS:-10}" >/dev/null
  cmake --build build/fuzz -j "$(tc_jobs)"
}

case "${1:-}" in
  build)
    tc_fuzz_build
    ;;
  ci)
    tc_fuzz_build
    ctest --test-dir build/fuzz --output-on-failure -j "$(tc_jobs)"
    ;;
  run)
    target="${2:?which target? mmdb_reader, http_request, record_json or filter_rules}"
    seconds="${3:-600}"
    shift $(($# < 3 ? $# : 3))
    tc_fuzz_build
    mkdir -p "build/fuzz/found/$target" build/fuzz/crashes
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    exec "build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=5 \
      -artifact_prefix="build/fuzz/crashes/$target-" "$@" "build/fuzz/found/$target" "tests/fuzz/corpus/$target"
    ;;
  *)
    sed -n '2,13p' "$0" >&2
    exit 2
    ;;
esac
