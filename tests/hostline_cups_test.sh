#!/usr/bin/env bash
# CUPS prints to the runner's network port: a queue with the socket back-end
# on a private cupsd (its own configuration folder, started and stopped here),
# raw, draws what --print of the same file draws.
#   hostline_cups_test.sh RUNNER FIRMWARE SAMPLES
set -euo pipefail
runner=$1 firmware=$2 samples=$3
work=$(mktemp -d)
cupsd_pid= runner_pid=
cleanup() {
  [ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/logs/error_log" ] && tail -20 "$work/logs/error_log" >&2; exit 1; }
command -v cupsd >/dev/null || fail "cupsd is missing (Debian: cups)"
[ -x /usr/lib/cups/backend/socket ] || fail "CUPS's socket back-end is missing (Debian: cups)"

cd "$work"
mkdir -p spool cache state logs tmp
chmod 1777 tmp
cat >cupsd.conf <<CONF
Listen $work/cups.sock
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >cups-files.conf <<CONF
ServerRoot $work
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
ErrorLog $work/logs/error_log
AccessLog $work/logs/access_log
PageLog $work/logs/page_log
CONF
cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$work/cups.sock
for _ in $(seq 100); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
lpstat -r >/dev/null 2>&1 || fail "cupsd did not start"

"$runner" --firmware "$firmware" --print "$samples/colours.plt" --png print.png >print.out
"$runner" --firmware "$firmware" --listen 0 --png cups.png >cups.out 2>cups.err &
runner_pid=$!
for _ in $(seq 100); do grep -q '^listening on' cups.out && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127\.0\.0\.1://p' cups.out)
[ -n "$port" ] || fail "the runner did not listen: $(cat cups.err)"
# No -m: a queue without a driver is raw (CUPS 2.4 refuses -m raw).
lpadmin -p plotter -E -v "socket://127.0.0.1:$port"
lp -d plotter -o raw "$samples/colours.plt" >/dev/null
wait "$runner_pid" || fail "the runner failed: $(cat cups.err)"
runner_pid=
grep -q '^JOB network .*, 2366 of 2366 bytes sent, printed' cups.out || fail "job: $(cat cups.out)"
[ "$(grep '^FINAL' cups.out)" = "$(grep '^FINAL' print.out)" ] || fail "final states differ"
cmp -s print.png cups.png || fail "the pictures differ"
echo "CUPS socket queue: same picture as --print"
