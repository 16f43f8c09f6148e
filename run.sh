#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and starts the application.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tc_install_deps

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/release -j "$(tc_jobs)"
exec build/release/bin/tesmircontrol "$@"
