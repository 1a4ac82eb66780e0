#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT sent to the real morvane at the first screen of
# every menu command, and at deeper ones: the opening screen, the year
# chooser, the field editor mid-entry, the allocation screen, a correction, a
# list name and an address being typed, a bank name, the check run's second
# transaction, the property balances, the account totals, the backup's
# destination and the reconciliation list just after an item was cleared; in
# a detached 80x25 tmux session. Each ends the program with 128 + the
# signal, leaves the terminal in the shell's modes and the year's files
# whole. An entry amended with Enter, not yet saved by leaving the mode, is
# on disk after each signal and after the terminal's window is closed. Exit
# 77 (skipped) when tmux is missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-signals
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux

open_session "$(program_command)"

# A blank year made through the program itself: the year list, then the
# current year's eight files on drive C.
wait_for "PRESS 'Y'"
keys x
wait_for "Year List Not Found on Current Drive"
keys Down
sleep 0.2
keys Enter
wait_for "CHOOSE ACCOUNTING YEAR"
year=$(date +%Y)
keys c
wait_for "Data Located on Drive - C:"
make_blank_files
quit_from_menu

# Each file holds whole records (lists and the year list their exact sizes).
check_files() {
  local size
  [[ $(stat -c %s "$work/MVND") == 751 ]] || fail "$1: the year list is not 751 bytes"
  for spec in I:11000:0 A:11000:0 P:11000:0 J:0:24 S:0:40 C:0:70 E:0:120 B:0:8; do
    IFS=: read -r letter exact record <<<"$spec"
    size=$(stat -c %s "$work/C/MVN$year$letter" 2>/dev/null) || { fail "$1: no $letter"; continue; }
    if ((exact > 0)); then
      ((size == exact)) || fail "$1: MVN$year$letter is $size bytes"
    else
      ((size % record == 0)) || fail "$1: MVN$year$letter is $size bytes, not whole records"
    fi
  done
}

# Sends `signal` to the program on the screen reached and checks how it ended.
expect_signal_end() {
  local where=$1 signal=$2 status expected
  signal_program "$signal" || { fail "$where: no program to send SIG$signal to"; return; }
  wait_for "AFTER-EXIT" || return
  status=$(exit_status)
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "$where: SIG$signal gave status '$status', not $expected"
  check_modes_restored "$where: SIG$signal"
  check_files "$where after SIG$signal"
}

for letter in a b c d e f g h i j k l m n o p; do
  for signal in TERM HUP INT; do
    start_program || continue
    keys "$letter"
    sleep 0.4
    expect_signal_end "$letter" "$signal"
  done
done

# Deeper screens need names and transactions: payor/payee 1 and property 1
# (each list's first name at byte 495), a disbursement of 10.00 with check 17
# and a receipt of 25.00.
for list in P I; do
  printf 'FIRST' | dd of="$work/C/MVN$year$list" bs=1 seek=495 conv=notrunc status=none
done
year_python "$work/C/MVN${year}J" <<'PY'
import sys
from year_fixture import DISBURSEMENT, RECEIPT, journal_record, write
write(sys.argv[1], journal_record(DISBURSEMENT, 1000, 1, 3, 4, 1, 0, 17) +
      journal_record(RECEIPT, 2500, 1, 3, 5, 1, 0))
PY
# The deeper screens get a moment after every key.
key_pause=0.2
# Into a disbursement's form from the main menu, up to its payor/payee.
to_payor_field() {
  keys a
  wait_for "Press 'ENTER' To Go To First Empty Record" || return 1
  keys Enter
  wait_for "Rotate down to Select Bank Action" || return 1
  keys Enter
  for field in 3 4 10 ""; do
    typed "$field"
    keys Enter
  done
}
to_screen() {
  case $1 in
    editor) to_payor_field && wait_for "10.00     Check Number" && typed 1 ;;
    allocation) to_payor_field && typed 1 && keys Enter && typed '*' && keys F2 &&
      wait_for "ENTER TRANSACTION (ALLOCATE AMOUNT)" ;;
    amend) keys m && keys F8 && typed oak ;;
    chooser) keys p && wait_for "CHOOSE ACCOUNTING YEAR" ;;
    correction) keys b && typed 1 && keys Enter && wait_for "Check Number 17" ;;
    address) keys l && keys F9 && wait_for "Mode For Entry of Payor/Payee Addresses" &&
      keys Enter && typed "12 main" ;;
    bank_name) keys h && keys F8 && typed 1 && keys Enter && typed "city" ;;
    check_run) keys e && typed 1 && keys Enter && wait_for "Last Transaction for a Check:" ;;
    property_balances) keys h && keys F7 && wait_for "PROPERTY BALANCES" ;;
    totals) keys i && keys Enter && wait_for "READ/PRINT/FILE ACCOUNT TOTALS" ;;
    backup) keys o && typed a && wait_for 'A:\' ;;
    reconcile) keys k && keys Enter && typed 12 && keys Enter && typed 31 && keys Enter &&
      keys F1 && typed 4 && wait_for "10.00   17" && typed '*' && wait_for "12/31  FIRST" ;;
  esac
}
# The opening screen, before any key.
for signal in TERM HUP INT; do
  relaunch
  wait_for "PRESS 'Y'" || continue
  expect_signal_end "the opening screen" "$signal"
done
for screen in editor allocation amend chooser correction address bank_name check_run \
  property_balances totals backup reconcile; do
  for signal in TERM HUP INT; do
    start_program || continue
    to_screen "$screen" || continue
    sleep 0.3
    expect_signal_end "$screen" "$signal"
  done
done

# An entry confirmed with Enter in the amend mode lives in memory until the
# mode is left; a program ended there saves it as leaving would: property 2's
# name (byte 537) is OAK on disk after each signal, and after the terminal's
# window is closed under it.
amend_entry_on_disk() {
  local name
  name=$(dd if="$work/C/MVN${year}I" bs=1 skip=537 count=3 status=none | tr -d '\0')
  [[ $name == OAK ]] || fail "$1: property 2 reads '$name' on disk, not OAK"
  printf '\0\0\0' | dd of="$work/C/MVN${year}I" bs=1 seek=537 conv=notrunc status=none
}
to_amended_entry() {
  keys m && keys F8 && keys Down && typed oak && keys Enter && wait_for "2    OAK"
}
for signal in TERM HUP INT; do
  start_program || continue
  to_amended_entry || continue
  expect_signal_end "an entry amended" "$signal"
  amend_entry_on_disk "an entry amended, then SIG$signal"
done
start_program && to_amended_entry && {
  pid=$(cat "$work/pid")
  tmx kill-server
  for _ in $(seq 1 100); do
    [[ -d /proc/$pid ]] || break
    sleep 0.1
  done
  [[ -d /proc/$pid ]] && fail "the program still runs after its terminal closed"
  amend_entry_on_disk "an entry amended, then the terminal closed"
}

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "signals at every screen: all passed"
