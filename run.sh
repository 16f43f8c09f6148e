#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and starts the application.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tc_install_deps

tc_build_app
exec build/release/bin/tesmircontrol "$@"
