#!/usr/bin/env bash
# Makes the Debian package of the two programs (build/package/tesmircontrol_<version>_<arch>.deb) and checks it:
# lintian reports no error and no warning (packaging/debian/lintian-overrides says what it accepts and why), the
# desktop entry and the software-centre metadata validate.
#
#   scripts/package.sh [--install]
#     --install  then installs it with apt (through sudo when not run as root)
#
# Remove it again with `sudo apt remove tesmircontrol` (`apt purge` also removes the firewall filter's settings
# and rules).
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    *) echo "usage: $0 [--install]" >&2; exit 2 ;;
  esac
done

source scripts/deps.sh
tc_install_deps

deb="$(tc_build_package)"
echo "package: $deb"

# The checks read the files as the package holds them.
check="$(mktemp -d)"
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/*.desktop
# --no-net: the screenshots' addresses are not fetched (nothing leaves this machine).
appstreamcli validate --no-net --explain "$check"/usr/share/metainfo/*.metainfo.xml
# pkexec shows the filter's own polkit action only when the action's exec.path is the program it runs: the filter
# the package installs (the application runs that path, platform/paths: InstallLayout).
policy_exec="$(sed -n 's|.*key="org.freedesktop.policykit.exec.path">\([^<]*\)<.*|\1|p' \
  "$check"/usr/share/polkit-1/actions/*.policy)"
if [ "$policy_exec" != /usr/libexec/tesmircontrol-filter ] || [ ! -x "$check$policy_exec" ]; then
  echo "package: the polkit action names '$policy_exec', not the packaged filter" >&2
  exit 1
fi
lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$deb"

if [ "$install" -eq 1 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
fi
