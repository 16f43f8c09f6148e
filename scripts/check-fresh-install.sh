#!/usr/bin/env bash
# Proves that the Debian package and scripts/deps.sh are complete: makes a minimal Debian 12 root (debootstrap
# --variant=minbase) from this machine's own apt source; installs the Debian package (built here first) into it
# with apt, starts the installed application offscreen from its desktop entry's Exec line for a few seconds (in a
# network namespace of its own) and removes the package again, checking that nothing of it is left and that a
# user's file is untouched; then copies the checkout in and, inside a chroot, installs the package list,
# configures the Release tree, builds what ./run.sh starts and starts that application the same way. Prints what
# was missing. Slow and needs root; not part of CI.
#
#   scripts/check-fresh-install.sh [--package-only | --tests] [--keep] [--deb <package>]
#     --package-only  stop after the package's checks (no build from the checkout inside the root)
#     --tests  also run ./test.sh inside the root (a full cold sanitizer build: very slow). FilterEndToEndTest
#              fails there: the kernel names the test's programs by their path outside the chroot, which the
#              filter's check of its peer's program rightly refuses; every other suite passes.
#     --keep   leave the root in place for inspection (still unmounted)
#     --deb    the package to check (default: scripts/package.sh's build of this checkout, made here)
#
# TC_JOBS limits the parallel jobs inside the root (default: all CPUs).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"

run_tests=0
package_only=0
keep=0
deb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) run_tests=1 ;;
    --package-only) package_only=1 ;;
    --keep) keep=1 ;;
    --deb) deb="${2:-}"; shift ;;
    *) echo "usage: $0 [--package-only | --tests] [--keep] [--deb <package>]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh-install: needs root (debootstrap, chroot, mount)" >&2
  exit 2
fi
for tool in debootstrap chroot unshare mount umount; do
  command -v "$tool" >/dev/null || { echo "check-fresh-install: $tool is not installed" >&2; exit 2; }
done

# The machine's own Debian sources, as one-line entries: "deb <uri> <suite> <components...>". Both the deb822
# files (*.sources) and the classic one-line files are read; entries for other distributions are ignored.
apt_entries() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && $3 ~ /^bookworm/ { print }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            if (suites[j] ~ /^bookworm/) print "deb " uris[i] " " suites[j] " " comps
        types = ""; enabled = ""; nu = 0; ns = 0; comps = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0
        else if (key == "enabled") enabled = tolower($0)
        else if (key == "uris") nu = split($0, uris, " ")
        else if (key == "suites") ns = split($0, suites, " ")
        else if (key == "components") comps = $0
      }
      END { flush() }' "$f"
  done
}

if [ -z "$deb" ]; then
  echo "== building the Debian package (scripts/deps.sh: tc_build_package)"
  deb="$(source scripts/deps.sh && tc_build_package)"
fi
if [ ! -f "$deb" ]; then
  echo "check-fresh-install: no package at $deb" >&2
  exit 2
fi
deb="$(realpath "$deb")"

mapfile -t entries < <(apt_entries)
mirror=""
for e in "${entries[@]}"; do
  read -r _ uri suite _ <<<"$e"
  if [ "$suite" = "bookworm" ]; then mirror="$uri"; break; fi
done
if [ -z "$mirror" ]; then
  echo "check-fresh-install: no Debian 12 (bookworm) source in /etc/apt" >&2
  exit 2
fi

root="$(mktemp -d /tmp/tc-fresh-root.XXXXXX)"
chmod 755 "$root"  # apt downloads as the unprivileged _apt user
log="$root.log"
mounted=()

cleanup() {
  local status=$?
  set +e
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}"
  done
  mounted=()
  if [ "$keep" -eq 1 ]; then
    echo "check-fresh-install: root kept in $root (log: $log)"
  else
    # Only remove the tree when nothing is mounted below it any more.
    if ! grep -q " $root/" /proc/mounts; then rm -rf --one-file-system "$root"; fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step() { echo "== $*"; }

step "debootstrap --variant=minbase bookworm from $mirror (log: $log)"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "check-fresh-install: debootstrap failed" >&2
  exit 1
fi
printf '%s\n' "${entries[@]}" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The machine's own local certificate authorities (a proxy's, say), so downloads trust what this machine trusts;
# ca-certificates picks them up when the package list installs it.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi

# The root is a mount point of its own (tests that make a mount namespace change the propagation of "/") and sees
# /sys (tests that make network namespaces add virtual links).
mount --bind "$root" "$root"; mounted+=("$root")
mount -t proc proc "$root/proc"; mounted+=("$root/proc")
mount --rbind /dev "$root/dev"; mount --make-rslave "$root/dev"; mounted+=("$root/dev")
mount --rbind /sys "$root/sys"; mount --make-rslave "$root/sys"; mounted+=("$root/sys")
mount -t tmpfs tmpfs "$root/tmp"; mounted+=("$root/tmp")


in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TC_JOBS="${TC_JOBS:-}" /bin/bash -c "$1"
}

missing=0
step "installing $(basename "$deb") with apt"
cp "$deb" "$root/tmp/tesmircontrol.deb"
if ! in_root 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends /tmp/tesmircontrol.deb' >>"$log" 2>&1; then
  echo "MISSING: apt could not install the package (see $log)"
  tail -n 20 "$log"
  exit 1
fi
# A file of the user's own; with what the application writes below, the package's removal must leave it alone.
mkdir -p "$root/home/tester/Documents"
echo 'kept' >"$root/home/tester/Documents/notes.txt"
user_files() { (cd "$root/home/tester" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

step "starting the installed application from its desktop entry's Exec line, offscreen for 10 s"
exec_line="$(sed -n 's/^Exec=//p' "$root"/usr/share/applications/com.morvavandel.TesmirControl.desktop | head -n 1)"
status=0
unshare --net chroot "$root" /usr/bin/env -i HOME=/home/tester PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  /bin/bash -c "timeout 10 $exec_line" >>"$log" 2>&1 || status=$?
if [ -z "$exec_line" ] || [ "$status" -ne 124 ]; then
  echo "MISSING: the installed application ('$exec_line') ended with status $status within 10 s (see $log)"
  tail -n 20 "$log"
  missing=1
fi

# What the firewall filter's installation leaves (it needs systemd, which a chroot has not): its unit, enabled, its
# settings and its rules folder. The removal takes the unit away; the purge the rest.
mkdir -p "$root/etc/systemd/system/multi-user.target.wants" "$root/var/lib/TesmirControl"
printf '[Service]\nExecStart=/usr/libexec/tesmircontrol-filter\n' >"$root/etc/systemd/system/tesmircontrol-filter.service"
ln -sf /etc/systemd/system/tesmircontrol-filter.service \
  "$root/etc/systemd/system/multi-user.target.wants/tesmircontrol-filter.service"
printf 'uid=1000\napp-binary=/usr/bin/tesmircontrol\n' >"$root/etc/tesmircontrol-filter.conf"
echo '[]' >"$root/var/lib/TesmirControl/firewall-rules.json"

user_sums="$(user_files)"
if ! grep -q ' ./Documents/notes.txt$' <<<"$user_sums"; then
  echo "MISSING: the user's file is gone before the removal"
  missing=1
fi

step "removing the package"
files="$(in_root 'dpkg-query -L tesmircontrol')"
if ! in_root 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tesmircontrol' >>"$log" 2>&1; then
  echo "MISSING: apt could not remove the package (see $log)"
  missing=1
fi
left=""
while IFS= read -r f; do
  [ -n "$f" ] || continue
  if [ -e "$root$f" ] && [ ! -d "$root$f" ]; then left+=" $f"; fi
done <<<"$files"
if [ -n "$left" ]; then
  echo "MISSING: files of the package left after its removal:$left"
  missing=1
fi
for p in /proc/[0-9]*; do
  exe="$(readlink "$p/exe" 2>/dev/null || true)"
  case "$exe" in
    "$root"/usr/bin/tesmircontrol* | "$root"/usr/libexec/tesmircontrol*)
      echo "MISSING: a program of the package still runs after its removal: ${p#/proc/} $exe"
      missing=1 ;;
  esac
done
for f in /etc/systemd/system/tesmircontrol-filter.service \
  /etc/systemd/system/multi-user.target.wants/tesmircontrol-filter.service; do
  if [ -e "$root$f" ] || [ -L "$root$f" ]; then
    echo "MISSING: the filter's service is left after the removal: $f"
    missing=1
  fi
done
if [ ! -f "$root/etc/tesmircontrol-filter.conf" ]; then
  echo "MISSING: the removal (not a purge) took the filter's settings"
  missing=1
fi

step "purging the package"
if ! in_root 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tesmircontrol' >>"$log" 2>&1; then
  echo "MISSING: apt could not purge the package (see $log)"
  missing=1
fi
for f in /etc/tesmircontrol-filter.conf /var/lib/TesmirControl; do
  if [ -e "$root$f" ]; then
    echo "MISSING: the purge left $f"
    missing=1
  fi
done
if in_root 'dpkg-query -W -f="\${Status}" tesmircontrol 2>/dev/null || true' |
    grep -qE ' (installed|config-files|half-installed|half-configured|unpacked)$'; then
  echo "MISSING: dpkg still knows the package after the purge"
  missing=1
fi
if [ "$(user_files)" != "$user_sums" ]; then
  echo "MISSING: the removal changed the user's files: $(diff <(echo "$user_sums") <(user_files) | tr '\n' ' ')"
  missing=1
fi

if [ "$package_only" -eq 1 ]; then
  if [ "$missing" -eq 0 ]; then echo "check-fresh-install: nothing missing (the package only)"; fi
  exit "$missing"
fi

step "copying the checkout (tracked and untracked files, without ignored ones)"
mkdir -p "$root/src/tesmir"
git -C "$checkout" ls-files -z --cached --others --exclude-standard |
  (cd "$checkout" && xargs -0 tar --no-recursion -cf - 2>/dev/null) | tar -xf - -C "$root/src/tesmir"


step "installing the package list (scripts/deps.sh)"
if ! in_root 'cd /src/tesmir && source scripts/deps.sh && tc_install_deps && tc_ensure_test_locale' 2>&1 |
    tee -a "$log"; then
  echo "MISSING: the package installation failed (see above)"
  exit 1
fi

step "checking the programs that the application and the tests start by path"
missing_tools="$(in_root 'cd /src/tesmir && source scripts/deps.sh && for t in "${TC_TOOLS[@]}"; do
  [ -x "$t" ] || echo "$t"; done')"
if [ -n "$missing_tools" ]; then
  echo "MISSING programs: $missing_tools"
  missing=1
fi

step "configuring and building what ./run.sh starts"
if ! in_root 'cd /src/tesmir && source scripts/deps.sh && tc_build_app' >>"$log" 2>&1; then
  echo "MISSING: configure or build failed; the first errors:"
  grep -E 'Could NOT find|Failed to find|could not be found|not found|No such file|error:|Error' "$log" | head -n 20
  exit 1
fi

step "starting the application offscreen for 10 s in a fresh network namespace"
status=0
unshare --net chroot "$root" /usr/bin/env -i HOME=/tmp/home PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  /bin/bash -c 'mkdir -p "$HOME" && cd /src/tesmir && timeout 10 build/release/bin/tesmircontrol' >>"$log" 2>&1 ||
  status=$?
if [ "$status" -ne 124 ]; then
  echo "MISSING: the application ended with status $status within 10 s (see $log)"
  tail -n 20 "$log"
  missing=1
fi

if [ "$run_tests" -eq 1 ]; then
  step "running ./test.sh"
  if ! in_root 'cd /src/tesmir && ./test.sh' >>"$log" 2>&1; then
    echo "MISSING: ./test.sh failed; the failed tests:"
    grep -E 'Could NOT find|\(Failed\)|\(SEGFAULT\)|\(Subprocess aborted\)|Not Run|error:' "$log" | head -n 40
    missing=1
  fi
fi

if [ "$missing" -eq 0 ]; then
  echo "check-fresh-install: nothing missing"
fi
exit "$missing"
