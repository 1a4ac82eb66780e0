#!/usr/bin/env bash
# The screens of docs/guide.md, taken from the real morvane in a detached
# 80x25 tmux session walked through the guide's steps on a year 1991 of its
# own (so no screen shows today's year). Each screen goes into the guide
# between its markers
#   <!-- screen: NAME -->  ...  <!-- /screen -->
# The scratch folder the books live in is shown as /home/manager/books.
# With --check the guide is left alone and the script fails when a screen
# there differs from what the program now shows.
# Usage: guide_screens.sh MORVANE [--check] [GUIDE]
# Exit 77 (skipped) when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
shift
mode=write
if [[ ${1:-} == --check ]]; then
  mode=check
  shift
fi
guide=$(realpath "${1:-$(dirname "$0")/../../docs/guide.md}")
session=morvane-guide
key_pause=0.15
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

shots="$work/shots"
mkdir -p "$shots" "$work/first" "$work/books"

# Saves the pane as screen NAME once two captures in a row agree.
shot() {
  local previous="" current
  for _ in $(seq 1 20); do
    sleep 0.2
    current=$(screen_text)
    [[ $current == "$previous" ]] && break
    previous=$current
  done
  printf '%s\n' "${current//"$work/books"//home/manager/books}" >"$shots/$1"
}

# A first start: the year list is there, the year's files are not.
year_python "$work/first" <<'PY'
import sys
from year_fixture import write_year
write_year(sys.argv[1], 1991)
PY
rm -f "$work"/first/C/MVN1991?
# The books of the guide's examples: two properties, three accounts and a payor.
year_python "$work/books" <<'PY'
import sys
from year_fixture import write_year
write_year(sys.argv[1], 1991,
           accounts={1: ("RENT", "R"), 2: ("REPAIRS", "D"), 3: ("INTEREST", "R")},
           properties={1: "12 ELM STREET", 2: "40 OAK AVENUE"},
           payors={1: "SMITH REALTY"}, payor_header=b"FIRST NATIONAL".ljust(24))
PY

open_session

program_dir=$work/first
relaunch
wait_for "PRESS 'Y'"
keys x
wait_for "Make Blank Property List File"
shot list-not-found

program_dir=$work/books
start_program
shot main-menu

keys p
wait_for "CHOOSE ACCOUNTING YEAR"
shot year-chooser
keys Enter
wait_for "MAIN MENU"

# A receipt into bank 1: March 1, $850.00 from payor 1 for property 1,
# account 1, shown before its comment is typed.
start_receipt
for field in 3 1 850; do
  typed "$field"
  keys Enter
done
keys Enter
for field in 1 1 1; do
  typed "$field"
  keys Enter
done
wait_for "Account: 1   - RENT"
shot entry-receipt
typed "march rent"
keys Enter
wait_for "Transaction 2"
back_to_menu

keys h
wait_for "DISPLAY BANK BALANCES"
shot bank-balances
keys F7
wait_for "PROPERTY BALANCES"
shot property-balances
back_to_menu

# A disbursement of $600.00 from bank 1 on March 5 to the special payee
# CITY INSURANCE, split $400.00 and $200.00 over the two properties,
# shown once both shares are entered; then recorded on account 2.
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
keys Enter
wait_for "F8 = Initialize Bank Name"
keys Enter
wait_for "ALT/A = Quick Bank Balances"
for field in 3 5 600; do
  typed "$field"
  keys Enter
done
keys Enter
typed "*"
typed "city insurance"
keys Enter
typed "*"
wait_for "Allocated To Several Properties"
keys F2
wait_for "ALLOCATE AMOUNT"
for share in 400 200; do
  typed "$share"
  keys Enter
done
wait_for "Balance $         0.00"
shot allocation
keys F2
wait_for "ALT/A = Quick Bank Balances"
typed 2
keys Enter
wait_for "REPAIRS"
typed "insurance"
keys Enter
wait_for "Transaction 3"

# The bank's interest of $2.15 for March into bank 1 on March 31, from the
# special payor FIRST NATIONAL INTEREST, shared out by the properties'
# average daily balances of March (the period shown as typed), on account 3.
keys Up Enter
wait_for "ALT/A = Quick Bank Balances"
for field in 3 31 2.15; do
  typed "$field"
  keys Enter
done
keys Enter
typed "*"
typed "first national interest"
keys Enter
typed "*"
wait_for "Allocated To Several Properties"
keys F2
wait_for "ALLOCATE AMOUNT"
keys F9
wait_for "Enter Period for Calculation"
for field in 3 1 3; do
  typed "$field"
  keys Enter
done
typed 31
shot interest-period
keys Enter
wait_for "Calculations Complete"
keys Enter
wait_for "Balance $         0.00"
keys F2
wait_for "ALT/A = Quick Bank Balances"
typed 3
keys Enter
wait_for "INTEREST"
keys Enter
wait_for "Transaction 4"
back_to_menu

# The check format setup as Modify User Check Format first shows it: the
# standard rows, for a format never set up.
keys e
wait_for "First Transaction for a Check:"
keys F9
wait_for "SETUP CHECKPRINTING FORMAT"
keys Down Down Enter
wait_for "Number of Lines on Check is"
shot check-format
keys Escape
wait_for "Modify User Check Format"
keys Escape
wait_for "First Transaction for a Check:"
back_to_menu

# The bank's March statement as the bank's OFX file: the rent a few days
# later, the insurance check, a service fee the books do not have, the
# interest, and the ending balance.
{
  printf 'OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n'
  printf 'CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n'
  printf '<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n'
  printf '<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>9<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM>\n'
  printf '<BANKTRANLIST><DTSTART>19910301<DTEND>19910331\n'
  printf '<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19910304<TRNAMT>850.00<FITID>1<NAME>DEPOSIT</STMTTRN>\n'
  printf '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>19910308<TRNAMT>-600.00<FITID>2<NAME>CHECK</STMTTRN>\n'
  printf '<STMTTRN><TRNTYPE>FEE<DTPOSTED>19910329<TRNAMT>-4.50<FITID>3<NAME>SERVICE FEE</STMTTRN>\n'
  printf '<STMTTRN><TRNTYPE>INT<DTPOSTED>19910331<TRNAMT>2.15<FITID>4<NAME>INTEREST</STMTTRN>\n'
  printf '</BANKTRANLIST><LEDGERBAL><BALAMT>247.65<DTASOF>19910331</LEDGERBAL></STMTRS>\n'
  printf '</STMTTRNRS></BANKMSGSRSV1></OFX>\n'
} >"$work/books/C/march.ofx"

# Bank 1's first statement dated March 31, chosen with F1; its file
# imported as proposed, the summary shown, and the matches cleared.
keys k
wait_for "RECONCILE BANK BALANCES"
keys Enter
wait_for "Statement             Date of Statement"
typed 3
keys Enter
typed 31
keys Enter
wait_for " 3/31/91"
keys F1
wait_for "F7 = Import Bank Statement"
shot reconcile-choice
keys F7
wait_for "march.ofx"
keys Enter
wait_for "To Be Cleared Now"
shot statement-import
typed Y
wait_for "Items Cleared on This Statement"
keys Enter
wait_for "Key In A Choice"
back_to_menu
quit_from_menu

[[ $failures -gt 0 ]] && {
  echo "$failures failure(s) while taking the screens"
  exit 1
}

python3 - "$mode" "$guide" "$shots" <<'PY'
import difflib, os, re, sys
mode, guide, shots = sys.argv[1:]
text = open(guide, encoding="utf-8").read()
block = re.compile(r"(<!-- screen: ([\w-]+) -->\n)(.*?)(<!-- /screen -->)", re.S)
problems, names = [], []

def screen(name):
    path = os.path.join(shots, name)
    if not os.path.exists(path):
        problems.append(f"{name}: the script takes no such screen")
        return None
    lines = [line.rstrip() for line in open(path, encoding="utf-8").read().split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return "```text\n" + "\n".join(lines) + "\n```\n"

def replace(match):
    name = match.group(2)
    names.append(name)
    now = screen(name)
    if now is None:
        return match.group(0)
    if mode == "check" and match.group(3) != now:
        diff = difflib.unified_diff(match.group(3).splitlines(), now.splitlines(),
                                    "guide", "program", lineterm="")
        problems.append(f"{name} differs:\n" + "\n".join(diff))
    return match.group(1) + now + match.group(4)

updated = block.sub(replace, text)
if not names:
    problems.append("no screen markers in the guide")
if mode == "write" and not problems:
    with open(guide, "w", encoding="utf-8") as out:
        out.write(updated)
for problem in problems:
    print("FAIL:", problem)
if problems:
    sys.exit(1)
print(f"guide screens: {len(names)} {'match' if mode == 'check' else 'written'}")
PY
