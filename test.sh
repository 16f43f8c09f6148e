#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer tree and runs every test and the fuzz targets, then makes the
# Debian package and checks it (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tc_install_deps
tc_ensure_test_locale

# Every area uses only the areas before it: checked before the long build.
python3 scripts/check_layers.py

# The sanitizer tree is compiled by clang (half the time g++ takes for it, and the fuzz targets' compiler); a tree
# configured earlier with another compiler is made anew.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
if [ -f build/asan/CMakeCache.txt ] && ! grep -qx 'CMAKE_CXX_COMPILER:[A-Z]*=.*/clang++-14' build/asan/CMakeCache.txt; then
  rm -rf build/asan
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Asan \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/asan -j "$(tc_jobs)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build/asan && ctest --output-on-failure -j "$(tc_jobs)" --timeout 600)

# The fuzz targets: a clang configuration of their own; each runs over its corpus, then for a few seconds.
scripts/fuzz.sh ci

# The package of the two programs, from a Release tree of only them: lintian without errors or warnings, the desktop
# entry and the software-centre metadata valid.
scripts/package.sh
