#!/usr/bin/env bash
# Reconcile Bank Statement through the real morvane in a detached 80x25 tmux
# session, on a year made here: two statement dates entered for bank 1, three
# items cleared on the second, the cleared balance on Alt+A, the same figure
# on the bank balances screen, then the journal's clearing words and the
# account list's statement dates read back from the files, also after a
# restart. Exit 77 (skipped) when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-reconcile
key_pause=0.15
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

# Year 1991 on drive C: bank 1 "FIRST NATIONAL", payor/payee 1 SMITH REALTY,
# receipts of 100.00, 250.50 and 40.00 and a check of 75.25, all into or
# from bank 1 and none cleared.
year_python "$work" <<'PY'
import sys
from year_fixture import DISBURSEMENT, RECEIPT, journal_record, write_year
# Each on 1/15, for property 1, payor/payee 1 and account 1.
def record(flags, amount, check):
    return journal_record(flags, amount, 1, 1, 15, 1, 1, check)
write_year(sys.argv[1], 1991, accounts={1: "RENT"}, properties={1: "ELM STREET"},
           payors={1: "SMITH REALTY"}, payor_header=b"FIRST NATIONAL".ljust(24),
           journal=[record(RECEIPT, 10000, 0), record(RECEIPT, 25050, 0),
                    record(DISBURSEMENT, 7525, 1001), record(RECEIPT, 4000, 0)])
PY

open_session
start_program

# Bank 1, then January 31 and February 28 as its statements.
keys k
wait_for "RECONCILE BANK BALANCES"
wait_for "Bank Account No. 1 - FIRST NATIONAL"
keys Enter
wait_for "Statement             Date of Statement"
typed 1
keys Enter
typed 31
keys Enter
wait_for " 1/31/91"
typed 2
keys Enter
typed 28
keys Enter
wait_for " 2/28/91"

# F1 on the first free row chooses the last statement; the uncleared items.
keys F1
wait_for "Bank Account 1 - FIRST NATIONAL - Statement 2 - 2/28/91"
typed 1
wait_for "TRNS# DATE       AMOUNT$   CHK#  CLRD?           PAYEE OR PAYOR"
wait_for "4     1/15         40.00r         -NO-  SMITH REALTY"
typed '*'
wait_for "1     1/15        100.00r         2/28  SMITH REALTY"
typed '*'
wait_for "2     1/15        250.50r         2/28  SMITH REALTY"
typed '*'
wait_for "3     1/15         75.25   1001   2/28  SMITH REALTY"

# The cleared balance of statement 2: 100.00 + 250.50 - 75.25.
keys M-a
wait_for '$       275.25'
screen_text | tail -1 | grep -qF '$       275.25' || fail "Alt+A balance not on the bottom row"

# The bank balances screen shows the same figure for statement 2.
keys F4
wait_for "Balances of Cleared Transactions After Each Bank Statement"
screen_text | grep -E '2/28/91' | grep -qF '275.25' ||
  { fail "bank balances screen has no 275.25 beside 2/28/91"; screen_text; }
back_to_menu
quit_from_menu

# The journal's clearing words (bank 1 statement 2 on 1-3) and the account
# list's statement dates.
check_bytes() {
  python3 - "$work/C/MVN1991" <<'PY'
import struct, sys
prefix = sys.argv[1]
journal = open(prefix + "J", "rb").read()
words = [struct.unpack_from("<H", journal, n * 24 + 2)[0] for n in range(len(journal) // 24)]
checks = [struct.unpack_from("<H", journal, n * 24 + 18)[0] for n in range(len(journal) // 24)]
accounts = open(prefix + "A", "rb").read()
problems = []
if len(journal) != 96: problems.append(f"journal is {len(journal)} bytes")
if words != [2, 2, 2, 0]: problems.append(f"clearing words {words}")
if checks != [0, 0, 1001, 0]: problems.append(f"check numbers {checks}")
if list(accounts[251:255]) != [1, 31, 2, 28]: problems.append(f"dates {list(accounts[251:255])}")
if any(accounts[255:335]): problems.append("other statement bytes set")
print("; ".join(problems))
PY
}
problems=$(check_bytes)
[[ -z $problems ]] || fail "files: $problems"

# After a restart the dates and the cleared items are still there.
start_program
keys k
wait_for "RECONCILE BANK BALANCES"
keys Enter
wait_for " 2/28/91"
keys F1
wait_for "Statement 2 - 2/28/91"
typed 2
wait_for "3     1/15         75.25   1001   2/28  SMITH REALTY"
screen_text | grep -qF "4     1/15" && fail "an uncleared item on the list of cleared items"
back_to_menu
quit_from_menu

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "reconcile end-to-end: ok"
