#!/usr/bin/env bash
# CUPS prints to the runner's network port and to its serial line: a raw
# queue with the socket back-end and one with the serial back-end on a private
# cupsd (its own configuration folder, started and stopped here) each draw
# what --print of the same file draws, and end in the same state.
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
[ -f /usr/lib/cups/backend/serial ] || fail "CUPS's serial back-end is missing (Debian: cups-filters, which cups brings)"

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

# Prints samples/colours.plt through the queue NAME while the runner, started
# with ARGS, takes it; the job, the final state and the picture must be --print's.
#   print_through NAME URI-MAKER RUNNER-ARGS...
# URI-MAKER turns the runner's "listening on" text into the device URI.
print_through() {
  local queue=$1 make_uri=$2
  shift 2
  "$runner" --firmware "$firmware" "$@" --png "$queue.png" >"$queue.out" 2>"$queue.err" &
  runner_pid=$!
  for _ in $(seq 100); do grep -q '^listening on' "$queue.out" && break; sleep 0.1; done
  local where
  where=$(sed -n 's/^listening on //p' "$queue.out")
  [ -n "$where" ] || fail "$queue: the runner did not listen: $(cat "$queue.err")"
  # No -m: a queue without a driver is raw (CUPS 2.4 refuses -m raw).
  lpadmin -p "$queue" -E -v "$($make_uri "$where")"
  lp -d "$queue" -o raw "$samples/colours.plt" >/dev/null
  # A back-end that gives up leaves the runner waiting for a host: end it
  # then, with cupsd's reason, instead of hanging.
  while kill -0 "$runner_pid" 2>/dev/null; do
    if grep -q 'Backend returned status' logs/error_log 2>/dev/null; then
      kill "$runner_pid"
      fail "$queue: the back-end failed"
    fi
    sleep 0.1
  done
  wait "$runner_pid" || fail "$queue: the runner failed: $(cat "$queue.err")"
  runner_pid=
  grep -q "^JOB $queue .*, 2366 of 2366 bytes sent, printed" "$queue.out" || fail "$queue: job: $(cat "$queue.out")"
  [ "$(grep '^FINAL' "$queue.out")" = "$(grep '^FINAL' print.out)" ] || fail "$queue: final states differ"
  cmp -s print.png "$queue.png" || fail "$queue: the pictures differ"
}
socket_uri() { echo "socket://$1"; }
# The back-end opens the runner's link as a user would name the port, with
# XON/XOFF as the plotter speaks it. cupsd runs it as root (its file is not
# world-executable), so the pseudo-terminal stays its owner's alone.
serial_uri() { echo "serial:$1?baud=9600+bits=8+parity=none+flow=soft"; }

print_through network socket_uri --listen 0
echo "CUPS socket queue: same picture as --print"
print_through serial serial_uri --serial "$work/tty"
grep -q '^LINE connections=1 bytes=2366 ' serial.out || fail "serial: line: $(cat serial.out)"
echo "CUPS serial queue: same picture as --print"
