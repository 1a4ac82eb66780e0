#!/usr/bin/env bash
# Correct Transaction through the real morvane in a detached 80x25 tmux
# session, on a year made here: a receipt from a special payor/payee with a
# comment is entered, its amount corrected, and the journal record checked
# byte for byte after each restart; the special payor/payee and comment
# records stay as they were. Then it is deleted, refused by the correction
# with F9 to Delete/Restore, restored there and opened for correction again
# with F9. Exit 77 (skipped) when tmux or python3 are missing.
set -uo pipefail

binary=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }

session=morvane-correct
key_pause=0.1
source "$(dirname "$0")/tmux_lib.sh"

# Year 2026 on drive C: account 1 RENT (receipts), property 1 ELM STREET,
# and empty journal files.
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
year = 2026
os.makedirs(f"{work}/C", exist_ok=True)
year_list = bytearray(751)
year_list[0] = year - 1959
year_list[year - 1959] = ord("C")
open(f"{work}/MVND", "wb").write(year_list)

def list_file(items):
    image = bytearray(11000)
    for place in range(1, 251):
        image[place] = place
    for number, (name, kind) in items.items():
        at = 453 + 42 * number
        image[at:at + len(name)] = name.encode()
        image[at + 40] = kind
    return image

prefix = f"{work}/C/MVN{year}"
open(prefix + "A", "wb").write(list_file({1: ("RENT", ord("R"))}))
open(prefix + "I", "wb").write(list_file({1: ("ELM STREET", 0)}))
open(prefix + "P", "wb").write(list_file({}))
open(prefix + "J", "wb").write(b"")
open(prefix + "S", "wb").write(b" " * 40)
open(prefix + "C", "wb").write(b" " * 70)
open(prefix + "E", "wb").write(bytes(360))
open(prefix + "B", "wb").write(b" " * 8)
PY

journal="$work/C/MVN2026J"
special="$work/C/MVN2026S"
comment="$work/C/MVN2026C"

export TERM=xterm-256color
tmx -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" "sleep 600"
tmx set-option -t "$session" status off >/dev/null

start_program() {
  tmx respawn-pane -k -t "$session" "cd '$work' && '$binary'; printf 'AFTER-EXIT'; sleep 30"
  wait_for "PRESS 'Y'"
  keys x
  wait_for "MAIN MENU"
}
quit_from_menu() {
  keys q
  wait_for "AFTER-EXIT"
}
record_of() { od -An -tu1 -N24 "$journal" | xargs; }
check_record() {
  local got
  got=$(record_of)
  [[ $got == "$1" ]] || fail "$2: journal record 1 is '$got', not '$1'"
  [[ $(stat -c %s "$journal") -eq 24 ]] || fail "$2: journal is $(stat -c %s "$journal") bytes"
}
check_texts() {
  [[ $(stat -c %s "$special") -eq 80 ]] || fail "$1: special file is $(stat -c %s "$special") bytes"
  [[ $(stat -c %s "$comment") -eq 140 ]] || fail "$1: comment file is $(stat -c %s "$comment") bytes"
  local text
  text=$(dd if="$special" bs=1 skip=40 count=40 2>/dev/null)
  [[ $text == "JONES CO$(printf '%32s' '')" ]] || fail "$1: special record 2 is '$text'"
  text=$(dd if="$comment" bs=1 skip=70 count=70 2>/dev/null)
  [[ $text == "FIRST RENT$(printf '%60s' '')" ]] || fail "$1: comment record 2 is '$text'"
}

# The receipt: 3/15, $125.50, special payor/payee JONES CO, property 1,
# account 1, comment FIRST RENT.
start_program
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
keys Enter
wait_for "F8 = Initialize Bank Name"
keys Up Enter
wait_for "ALT/A = Quick Bank Balances"
for field in 3 15 125.5; do
  typed "$field"
  keys Enter
done
keys Enter
typed "*jones co"
keys Enter
typed "1"
keys Enter
typed "1"
keys Enter
wait_for "RENT"
typed "first rent"
keys Enter
wait_for "Transaction 2"
keys F10
wait_for "MAIN MENU"
quit_from_menu
entered="244 0 0 0 6 49 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0"
check_record "$entered" "entered"
check_texts "entered"

# Its amount corrected to $250.75, everything else passed with Enter.
start_program
keys b
wait_for "CORRECT TRANSACTION"
wait_for "To Display A Transaction - Enter Transaction Number"
typed "1"
keys Enter
wait_for "F8 = Initialize Bank Name"
screen_text | grep -qF "JONES CO" || fail "the special payor/payee not shown for correction"
screen_text | grep -qF "FIRST RENT" || fail "the comment not shown for correction"
screen_text | grep -qF "ALT/R" && fail "the return to a reconciliation offered"
keys Enter
wait_for "ALT/A = Quick Bank Balances"
screen_text | grep -qF "F9 = To Delete/Restore" || fail "no F9 in the correction's help"
keys Enter Enter F6
typed "250.75"
for _ in 1 2 3 4 5 6 7; do keys Enter; done
wait_for "To Display A Transaction - Enter Transaction Number"
wait_for "250.75"
keys F10
wait_for "MAIN MENU"
quit_from_menu
corrected="244 0 0 0 243 97 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0"
check_record "$corrected" "corrected"
check_texts "corrected"

# After a restart the listing shows the corrected amount.
start_program
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
screen_text | grep -qF "250.75" || fail "the corrected amount not listed"
screen_text | grep -qF "Payor/Payee: (SPC) JONES CO" || fail "the special payor/payee not listed"
screen_text | grep -qF "Comment: FIRST RENT" || fail "the comment not listed"
keys F10
wait_for "MAIN MENU"

# Deleted with +.
keys d
wait_for "DELETE/RESTORE TRANSACTION"
typed "1"
keys Enter
wait_for "This Transaction is:"
keys Enter
wait_for "Restore Transaction and Record Transaction"
typed "+"
keys F10
wait_for "MAIN MENU"
quit_from_menu
check_record "245 0 0 0 243 97 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0" "deleted"

# The correction refuses it; F9 opens Delete/Restore on it, - restores it
# and F9 there opens the correction on it again.
start_program
keys b
wait_for "To Display A Transaction - Enter Transaction Number"
typed "1"
keys Enter
wait_for "This Transaction Has Been Deleted - F9 to go to DELETE/RESTORE"
keys F9
wait_for "DELETE/RESTORE TRANSACTION"
wait_for "This Transaction is:"
keys Enter
wait_for "Restore Transaction and Record Transaction"
typed "-"
keys F9
wait_for "CORRECT TRANSACTION"
wait_for "250.75"
screen_text | grep -qF "Has Been Deleted" && fail "the restored transaction still refused"
keys F10
wait_for "MAIN MENU"
quit_from_menu
check_record "$corrected" "restored"
check_texts "restored"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "e2e correct: all checks passed"
