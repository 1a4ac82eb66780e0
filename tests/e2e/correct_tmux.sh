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
session=morvane-correct
key_pause=0.1
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

# Year 2026 on drive C: account 1 RENT (receipts), property 1 ELM STREET,
# and empty journal files.
year_python "$work" <<'PY'
import sys
from year_fixture import write_year
write_year(sys.argv[1], 2026, accounts={1: ("RENT", "R")}, properties={1: "ELM STREET"})
PY

journal="$work/C/MVN2026J"
special="$work/C/MVN2026S"
comment="$work/C/MVN2026C"

open_session "sleep 600"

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
enter_receipt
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
back_to_menu
quit_from_menu
corrected="244 0 0 0 243 97 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0"
check_record "$corrected" "corrected"
check_texts "corrected"

# After a restart the listing shows the corrected amount.
start_program
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
screen_text | grep -qF "250.75" || fail "the corrected amount not listed"
check_receipt_texts_listed
back_to_menu

# Deleted with +.
delete_or_restore "+"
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
back_to_menu
quit_from_menu
check_record "$corrected" "restored"
check_texts "restored"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "e2e correct: all checks passed"
