#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when something is missing.
# Sourced by run.sh and test.sh; idempotent and non-interactive.
set -euo pipefail

TC_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache locales zip zsh dbus-daemon
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6svg6 libqt6opengl6-dev
  libsqlite3-dev libssl-dev jdupes rmlint
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-inter fonts-material-design-icons-iconfont
)

tc_install_deps() {
  local missing=()
  local p
  for p in "${TC_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing missing packages: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# A German locale lets the tests prove that numbers never pick up a comma.
tc_ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not create de_DE.UTF-8"
  fi
}

tc_jobs() {
  nproc 2>/dev/null || echo 2
}
