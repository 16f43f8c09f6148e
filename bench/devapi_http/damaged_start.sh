#!/bin/sh
# The start of the whole application over a home holding thousands of damaged reports: how long until its developer
# API answers "/v1/health", and its largest resident size by then. Starts the Release application with the API
# switched on, in a fresh network namespace with only loopback up and a temporary home. Run from the checkout after
# building it:
#
#   cmake --build build/release --target tesmircontrol
#   bench/devapi_http/damaged_start.sh [build/release] [count]
set -eu
build=$(cd "${1:-build/release}" && pwd)
count=${2:-6000}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/TesmirControl" "$home/data/TesmirControl/reports"
printf '{"TesmirControl.DevAPI.enabled": true}\n' >"$home/config/TesmirControl/defaults.json"
i=0
while [ "$i" -lt "$count" ]; do
  printf '{"cut' >"$home/data/TesmirControl/reports/report-$i.json"
  i=$((i + 1))
done
chmod 700 "$home"
if [ "$(id -u)" -eq 0 ]; then isolate="unshare --net"; else isolate="unshare -rn"; fi
export TC_BUILD="$build" TC_HOME="$home"
$isolate sh -c '
  ip link set lo up
  start=$(date +%s%N)
  HOME="$TC_HOME" XDG_CONFIG_HOME="$TC_HOME/config" XDG_DATA_HOME="$TC_HOME/data" XDG_CACHE_HOME="$TC_HOME/cache" \
    XDG_STATE_HOME="$TC_HOME/state" XDG_RUNTIME_DIR="$TC_HOME" DBUS_SESSION_BUS_ADDRESS="unix:path=$TC_HOME/no-bus" \
    QT_QPA_PLATFORM=offscreen "$TC_BUILD/bin/tesmircontrol" >"$TC_HOME/app.log" 2>&1 &
  app=$!
  rc=1
  for _ in $(seq 1 3000); do
    if curl -s -o /dev/null -m 1 http://127.0.0.1:19872/v1/health; then rc=0; break; fi
    sleep 0.005
  done
  end=$(date +%s%N)
  peak=$(sed -n "s/^VmHWM:[[:space:]]*//p" /proc/$app/status)
  if [ "$rc" -eq 0 ]; then
    echo "first answer after $(( (end - start) / 1000000 )) ms; largest resident size $peak"
  else
    echo "no answer within 15 s"
  fi
  echo "set aside: $(ls "$TC_HOME/data/TesmirControl/reports" | grep -c -v "\.json$") files"
  { kill $app; wait $app; } 2>/dev/null
  exit $rc
'
