#!/usr/bin/env bash
# An allocated receipt entered on the screen of the real morvane in a
# detached 80x25 tmux session: '*' in the property field, F2 to the
# allocation screen, shares over two properties, F2 back, the account and a
# comment, recorded. After a restart the property balances (menu row H, then
# F7) show the two shares, and the journal and breakdown files hold exactly
# the records of the chain. Exit 77 (skipped) when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-allocation
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

# Year 2026 on drive C with blank journal files: properties 1 OAK AVENUE and
# 2 ELM STREET, account 6 INTEREST (receipts), payor/payee 7 FIRST BANK.
year=2026
year_python "$work" "$year" <<'PY'
import sys
from year_fixture import write_year
write_year(sys.argv[1], int(sys.argv[2]), properties={1: "OAK AVENUE", 2: "ELM STREET"},
           accounts={6: ("INTEREST", "R")}, payors={7: "FIRST BANK"})
PY

open_session

# A receipt of 100.00 into bank 1 on 3/15 from payor/payee 7, allocated
# 60.00 to property 1 and 40.00 to property 2.
start_program
start_receipt
for field in 3 15 100; do
  typed "$field"
  keys Enter
done
keys Enter
typed "7"
keys Enter
wait_for "FIRST BANK"
typed "*"
keys F2
wait_for "ENTER TRANSACTION (ALLOCATE AMOUNT)"
typed "60"
keys Enter
typed "40"
keys Enter
wait_for "Balance \$         0.00"
keys F2
wait_for "ALT/A = Quick Bank Balances"
typed "6"
keys Enter
wait_for "INTEREST"
typed "split interest"
keys Enter
wait_for "Transaction 2"
back_to_menu
quit_from_menu

# The journal record names the chain from breakdown record 1 (property field
# 250 + 1); the chain is records 1 -> 2 after the filler record, each share
# its property and amount, the last link 0.
journal="$work/C/MVN${year}J"
[[ $(stat -c %s "$journal") -eq 24 ]] || fail "journal is $(stat -c %s "$journal") bytes, not 24"
fields=$(od -An -tu1 -j4 -N6 "$journal" | xargs)
[[ $fields == "16 39 0 0 251 0" ]] || fail "journal amount and property bytes are '$fields'"
breakdown=$(od -An -tu1 "$work/C/MVN${year}B" | xargs)
[[ $breakdown == "32 32 32 32 32 32 32 32 2 0 1 0 112 23 0 0 0 0 2 0 160 15 0 0" ]] ||
  fail "breakdown file is '$breakdown'"
comment=$(dd if="$work/C/MVN${year}C" bs=1 skip=70 count=70 2>/dev/null)
[[ $comment == "SPLIT INTEREST$(printf '%56s' '')" ]] || fail "comment record 2 is '$comment'"

# After a restart the property balances show the shares.
start_program
keys h
wait_for "DISPLAY BANK BALANCES"
keys F7
wait_for "PROPERTY BALANCES"
wait_for "Balance of All Receipts Less All Disbursements \$       100.00"
screen_text | grep -qE '^ {15}1    OAK AVENUE {31}\$        60\.00' ||
  fail "property 1 does not show its share of 60.00"
screen_text | grep -qE '^ {15}2    ELM STREET {31}\$        40\.00' ||
  fail "property 2 does not show its share of 40.00"
back_to_menu
quit_from_menu

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "allocation end-to-end: all checks passed"
