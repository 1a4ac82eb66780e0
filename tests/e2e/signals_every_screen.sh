#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT sent to the real morvane at the first screen of
# every menu command, and SIGTERM and SIGHUP at a few deeper ones (the field
# editor mid-entry, the allocation screen, a list name being amended), in a
# detached 80x25 tmux session: each ends the program with 128 + the signal,
# leaves the terminal in the shell's modes and the year's files whole. Exit
# 77 (skipped) when tmux is missing.
set -uo pipefail

binary=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

session=morvane-signals
source "$(dirname "$0")/tmux_lib.sh"
status_file="$work/status"

program_command() {
  echo "cd '$work' && sh -c 'echo \$\$ > pid; exec \"\$0\"' '$binary';" \
    "echo \$? > '$status_file'; stty -a > '$work/modes' 2>&1; printf 'AFTER-EXIT'; sleep 30"
}
relaunch() {
  rm -f "$status_file" "$work/modes" "$work/pid"
  tmx respawn-pane -k -t "$session" "$(program_command)"
}
signal_program() {
  local signal=$1 pid
  pid=$(cat "$work/pid" 2>/dev/null) || return 1
  [[ -n $pid && $(readlink "/proc/$pid/exe" 2>/dev/null) == "$binary" ]] || return 1
  kill -s "$signal" "$pid"
}

export TERM=xterm-256color
tmx -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" "$(program_command)"
tmx set-option -t "$session" status off >/dev/null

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
keys Enter
for list in "Property" "Account" "Payor/Payee"; do
  wait_for "$list List File Not Found on Drive"
  keys Down
  sleep 0.1
  keys Down
  sleep 0.1
  keys Enter
done
for file in "Journal" "Special Payor/Payee" "Comment" "Address" "Breakdown"; do
  wait_for "$file File Not Found, Press F7 to Create A Blank One"
  keys F7
done
wait_for "MAIN MENU"
keys q
wait_for "AFTER-EXIT"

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
  status=$(cat "$status_file" 2>/dev/null)
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "$where: SIG$signal gave status '$status', not $expected"
  grep -qE -- ' -icanon| -echo ' "$work/modes" &&
    fail "$where: SIG$signal left the terminal raw: $(cat "$work/modes")"
  check_files "$where after SIG$signal"
}

for letter in a b c d e f g h i j k l m n o p; do
  for signal in TERM HUP INT; do
    relaunch
    wait_for "PRESS 'Y'" || continue
    keys x
    wait_for "MAIN MENU" || continue
    keys "$letter"
    sleep 0.4
    expect_signal_end "$letter" "$signal"
  done
done

# Deeper screens need names: payor/payee 1 and property 1 (each list's first
# name at byte 495).
for list in P I; do
  printf 'FIRST' | dd of="$work/C/MVN$year$list" bs=1 seek=495 conv=notrunc status=none
done
step() {
  keys "$1"
  sleep 0.2
}
typed() {
  tmx send-keys -t "$session" -l "$1"
  sleep 0.2
}
# Into a disbursement's form from the main menu, up to its payor/payee.
to_payor_field() {
  step a
  wait_for "Press 'ENTER' To Go To First Empty Record" || return 1
  step Enter
  wait_for "Rotate down to Select Bank Action" || return 1
  step Enter
  for field in 3 4 10 ""; do
    typed "$field"
    step Enter
  done
}
to_screen() {
  case $1 in
    editor) to_payor_field && wait_for "10.00     Check Number" && typed 1 ;;
    allocation) to_payor_field && typed 1 && step Enter && typed '*' && step F2 &&
      wait_for "ENTER TRANSACTION (ALLOCATE AMOUNT)" ;;
    amend) step m && step F8 && typed oak ;;
  esac
}
for screen in editor allocation amend; do
  for signal in TERM HUP; do
    relaunch
    wait_for "PRESS 'Y'" || continue
    keys x
    wait_for "MAIN MENU" || continue
    to_screen "$screen" || continue
    sleep 0.3
    expect_signal_end "$screen" "$signal"
  done
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "signals at every screen: all passed"
