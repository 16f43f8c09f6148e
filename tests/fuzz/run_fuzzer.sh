#!/bin/sh
# Runs a fuzz target over its seed corpus, then on for as long as the options say; the inputs it finds go to a
# fresh folder of its own (the seed corpus is only read) and a crash, hang or sanitizer report to <work>/crash-*.
#
#   run_fuzzer.sh <fuzzer> <seed corpus> <work folder> [libFuzzer options...]
set -eu
fuzzer=$1 corpus=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/found"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$fuzzer" -artifact_prefix="$work/" -print_final_stats=1 "$@" "$work/found" "$corpus"
