#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when something is missing.
# Sourced by run.sh, test.sh and scripts/check-fresh-install.sh; idempotent and non-interactive.
#
# This is the one list of what configure, build, tests and the application need on a fresh Debian 12. Whoever adds
# a find_package() adds its package here together with the indirect CMake dependencies of each Qt component
# (Qt6<Component>Dependencies.cmake); whoever makes code or a test start a program by path adds the program to
# TC_TOOLS and its package here. Check with scripts/check-fresh-install.sh.
set -euo pipefail

TC_PACKAGES=(
  # Build tools.
  cmake ninja-build g++ pkg-config ccache
  # Qt: Charts needs OpenGL and OpenGLWidgets, Gui needs WrapOpenGL (libgl-dev).
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6svg6 libqt6opengl6-dev libgl-dev
  libsqlite3-dev libssl-dev
  # GeoIP: the reference reader the database tests and the lookup benchmark compare against, and its tools.
  libmaxminddb-dev mmdb-bin
  # The IEEE registry the built-in vendor table is generated from.
  ieee-data
  # Tools the benchmarks measure against or drive (duplicate finders, an HTTP load generator).
  jdupes rmlint wrk gdu
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Fonts the design system draws with.
  fonts-dejavu-core fonts-inter fonts-material-design-icons-iconfont fonts-noto-color-emoji
  # Programs started at run time or by tests (see TC_TOOLS); locales makes the test locale.
  locales zip unzip zsh dbus-daemon xdg-utils procps
  # The content filter: its queue library, the nftables table it installs, and the namespaces of its
  # end-to-end test (iptables sends flows to the queue on kernels without nft's queue statement).
  libnetfilter-queue-dev libmnl-dev nftables iproute2 iptables
  # The network worker's neighbour table and ping sweep (also used by its namespace tests).
  fping iputils-ping
  # The developer API's end-to-end test mounts a small ext4 volume in a mount namespace of its own.
  e2fsprogs mount util-linux
)

# Programs that the application, the tests or the benchmarks start by absolute path. systemctl is left out: it
# belongs to the init system of every booted Debian machine, and the scheduled-jobs agent reports a clear error
# where it is absent (a bare chroot). So is pkexec: the firewall reports itself unavailable without it.
TC_TOOLS=(
  /bin/sh /bin/true /bin/echo /bin/ps /usr/bin/du /usr/bin/zip /usr/bin/unzip /bin/zsh /usr/bin/dbus-daemon
  /usr/bin/xdg-open /usr/sbin/nft /usr/sbin/ip /usr/sbin/iptables-legacy /usr/bin/fping /usr/bin/ping
  /sbin/mkfs.ext4 /usr/bin/unshare /bin/mount /bin/mkdir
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

# Parallel jobs: TC_JOBS when set, otherwise the CPUs this process may use (nproc honours taskset).
tc_jobs() {
  if [ -n "${TC_JOBS:-}" ]; then echo "$TC_JOBS"; else nproc 2>/dev/null || echo 2; fi
}

# Configures the Release tree and builds only what run.sh starts.
tc_build_app() {
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build build/release -j "$(tc_jobs)" --target tesmircontrol tesmircontrol-filter
}
