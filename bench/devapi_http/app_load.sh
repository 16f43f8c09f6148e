#!/bin/sh
# The developer API of the whole application under load: starts the Release application with the API switched on, in
# a fresh network namespace with only loopback up and a temporary home, and runs bench_devapi_http against it
# (--port 19872, the default port). Run from the checkout after building both:
#
#   cmake --build build/release --target tesmircontrol bench_devapi_http
#   bench/devapi_http/app_load.sh [build/release]
set -eu
build=$(cd "${1:-build/release}" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/TesmirControl"
printf '{"TesmirControl.DevAPI.enabled": true}\n' >"$home/config/TesmirControl/defaults.json"
# A 30 MB report for the slow readers (one the application only writes when its scan is asked for).
mkdir -p "$home/data/TesmirControl/reports"
python3 -c '
import json, sys
groups = [{"path": "/home/user/photos/2024/IMG_%d.jpg" % i, "sizeBytes": 4000000 + i} for i in range(316000)]
json.dump({"groups": groups}, sys.stdout, indent=2)
' >"$home/data/TesmirControl/reports/duplicates.json"
chmod 700 "$home"
if [ "$(id -u)" -eq 0 ]; then isolate="unshare --net"; else isolate="unshare -rn"; fi
export TC_BUILD="$build" TC_HOME="$home"
$isolate sh -c '
  ip link set lo up
  HOME="$TC_HOME" XDG_CONFIG_HOME="$TC_HOME/config" XDG_DATA_HOME="$TC_HOME/data" XDG_CACHE_HOME="$TC_HOME/cache" \
    XDG_STATE_HOME="$TC_HOME/state" XDG_RUNTIME_DIR="$TC_HOME" DBUS_SESSION_BUS_ADDRESS="unix:path=$TC_HOME/no-bus" \
    QT_QPA_PLATFORM=offscreen "$TC_BUILD/bin/tesmircontrol" >"$TC_HOME/app.log" 2>&1 &
  app=$!
  "$TC_BUILD/bin/bench_devapi_http" --port 19872 --pid $app
  rc=$?
  { kill $app; wait $app; } 2>/dev/null
  exit $rc
'
