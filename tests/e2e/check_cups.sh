#!/usr/bin/env bash
# A check run through a real spooler: a cupsd of the test's own (its own
# configuration, state and socket in a temporary directory) with a raw queue
# whose device is a socket printer on 127.0.0.1, served by a listener that
# stands for a network printer. The real program runs in a detached 80x25 tmux
# session with MORVANE_PRINTER="|lp -d QUEUE -o raw", prints the checks of the
# year in tests/fixtures/checks_run, and the bytes the listener received must
# be the golden check run. Exit 77 (skipped) when not run as root, which cupsd
# needs to hand its jobs to the lp user.
set -uo pipefail

binary=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
golden="$source_dir/tests/golden/checks_run.prn"
fixture="$source_dir/tests/fixtures/checks_run"
queue=MORVANE_CHECKS

if [[ $(id -u) -ne 0 ]]; then
  echo "not run as root: cupsd cannot be started for the spooler check; skipped"
  exit 77
fi
for tool in cupsd lpadmin lp tmux /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not installed (scripts/setup.sh)"; exit 1; }
done

session=morvane-cups
source "$(dirname "$0")/tmux_lib.sh"
# The spooler's filters and backend run as lp and must reach its directories.
chmod 755 "$work"
cups_pid=""
listener_pid=""
stop_all() {
  tmux -S "$socket" kill-server 2>/dev/null
  [[ -n $cups_pid ]] && kill "$cups_pid" 2>/dev/null && wait "$cups_pid" 2>/dev/null
  [[ -n $listener_pid ]] && kill "$listener_pid" 2>/dev/null && wait "$listener_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop_all EXIT

# ---- The spooler ----
cups="$work/cups"
mkdir -p "$cups/etc" "$cups/spool" "$cups/cache" "$cups/state" "$cups/log" "$cups/tmp"
cat > "$cups/etc/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel info
WebInterface No
Browsing No
DefaultAuthType None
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
cat > "$cups/etc/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $cups/etc
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
Printcap $cups/printcap
CONF
cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
cups_pid=$!
export CUPS_SERVER="$cups/cups.sock"
for _ in $(seq 1 100); do
  [[ -S $CUPS_SERVER ]] && break
  sleep 0.1
done
if [[ ! -S $CUPS_SERVER ]]; then
  echo "FAIL: cupsd did not start"
  cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null
  exit 1
fi

# ---- The printer: every byte of every connection appended to one file ----
received="$work/received"
cat > "$work/printer.py" <<'PY'
import socket, sys
out, port_file = sys.argv[1], sys.argv[2]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
with open(port_file + ".part", "w") as f:
    f.write(str(server.getsockname()[1]))
import os
os.rename(port_file + ".part", port_file)
while True:
    conn, _ = server.accept()
    with conn, open(out, "ab") as f:
        while data := conn.recv(65536):
            f.write(data)
            f.flush()
PY
/usr/bin/python3 "$work/printer.py" "$received" "$work/port" &
listener_pid=$!
for _ in $(seq 1 100); do
  [[ -f $work/port ]] && break
  sleep 0.1
done
port=$(cat "$work/port" 2>/dev/null) || { echo "FAIL: the listener did not start"; exit 1; }

# A queue without a PPD passes the bytes on as they are.
if ! lpadmin -p "$queue" -E -v "socket://127.0.0.1:$port" 2>"$work/lpadmin.err"; then
  echo "FAIL: lpadmin: $(cat "$work/lpadmin.err")"
  exit 1
fi

# ---- The year: the fixture's files, decoded from hex ----
data="$work/data"
/usr/bin/python3 "$e2e_dir/year_fixture.py" from-hex "$fixture" "$data"

# ---- The program in tmux ----
program_dir=$data
open_session
start_program "CUPS_SERVER='$CUPS_SERVER' MORVANE_PRINTER='|lp -d $queue -o raw'"
keys e
wait_for "PRINT CHECKS"
wait_for "Standard Check Format"
keys 1 Enter
wait_for "Disburse From Bank 1"
keys Enter
wait_for "Last Transaction for a Check:"
sleep 0.3
keys F6 3 Enter
wait_for "Receive in Bank 2"
keys Enter
wait_for "Not Printing No. 2 Because Is A Receipt in A Positive Amount"
keys x
wait_for "Printing of Checks is Complete"
keys Enter
wait_for "MAIN MENU"
quit_from_menu
[[ $(exit_status) == 1 ]] || fail "Exit Program gave status '$(exit_status)'"

# The job leaves the spooler once the program has handed it over at its end.
expected_size=$(stat -c %s "$golden")
for _ in $(seq 1 200); do
  [[ -f $received && $(stat -c %s "$received") -ge $expected_size ]] && break
  sleep 0.1
done
sleep 0.5
if [[ ! -f $received ]]; then
  fail "the printer received nothing"
  cat "$data/PRN.ERR" "$cups/log/error_log" 2>/dev/null | tail -20
elif ! cmp "$received" "$golden"; then
  fail "the printer received other bytes than tests/golden/checks_run.prn"
  cmp -l "$received" "$golden" | head -5
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "check_cups: the check run reached the printer through the spooler byte for byte"
