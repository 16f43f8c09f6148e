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
# The tests assume nothing of the machine's temporary folder: they run with TMPDIR a fresh private folder (0700, as
# libpam-tmpdir and hardened images make it), where no other user reaches anything.
tc_test_tmp="$(mktemp -d "${TMPDIR:-/tmp}/tc-ctest-XXXXXX")"
trap 'rm -rf "$tc_test_tmp"' EXIT
chmod 0700 "$tc_test_tmp"
mkdir -m 0700 "$tc_test_tmp/private" "$tc_test_tmp/noexec"
(cd build/asan && TMPDIR="$tc_test_tmp/private" ctest --output-on-failure -j "$(tc_jobs)" --timeout 600)
# As root, the suites that run programs as other users, run programs they write or copy into their folders, judge who
# may change a folder or read their folder's volume run once more with TMPDIR a tmpfs mounted noexec (in a mount
# namespace of their own).
tc_noexec_suites='^(FilterEndToEndTest|ControlServiceTest|TrustedApplicationTest|RootOnlyPath|FilterChannelPeerTest'
tc_noexec_suites+='|ScanFixture|CleanupRunner|LinuxLeftovers|DiagnosticBundleTest|DesktopToolsFixture)$'
if [ "$(id -u)" -eq 0 ]; then
  (cd build/asan && unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o mode=0700,noexec,nosuid,nodev tmpfs "$1" &&
     TMPDIR="$1" exec ctest --output-on-failure -j "$2" --timeout 600 -R "$3"' \
    sh "$tc_test_tmp/noexec" "$(tc_jobs)" "$tc_noexec_suites")
fi

# The fuzz targets: a clang configuration of their own; each runs over its corpus, then for a few seconds.
scripts/fuzz.sh ci

# The package of the two programs, from a Release tree of only them: lintian without errors or warnings, the desktop
# entry and the software-centre metadata valid.
scripts/package.sh
