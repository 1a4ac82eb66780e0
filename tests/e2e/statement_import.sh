#!/usr/bin/env bash
# A bank's OFX statement imported into the reconciliation through the real
# morvane in a detached 80x25 tmux session: the file proposed from the
# year's directory, the summary, 'Y', and the clearing words read back from
# the journal; libofx's messages never reach the screen. Exit 77 (skipped)
# when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-statement-import
key_pause=0.15
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

# Year 1991 on drive C: bank 1 "FIRST NATIONAL"; receipts of 100.00 and
# 250.50, check 1001 of 75.25 and a receipt of 40.00, all on 1/15.
year_python "$work" <<'PY'
import sys
from year_fixture import DISBURSEMENT, RECEIPT, journal_record, write_year
def record(flags, amount, check):
    return journal_record(flags, amount, 1, 1, 15, 1, 1, check)
write_year(sys.argv[1], 1991, accounts={1: "RENT"}, properties={1: "ELM STREET"},
           payors={1: "SMITH REALTY"}, payor_header=b"FIRST NATIONAL".ljust(24),
           journal=[record(RECEIPT, 10000, 0), record(RECEIPT, 25050, 0),
                    record(DISBURSEMENT, 7525, 1001), record(RECEIPT, 4000, 0)])
PY

# The bank's statement: the two receipts a day either side, the check paid
# ten days later, a fee the books do not have, and its ending balance.
{
  printf 'OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n'
  printf 'CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n'
  printf '<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n'
  printf '<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>9<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM>\n'
  printf '<BANKTRANLIST><DTSTART>19910101<DTEND>19910131\n'
  printf '<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19910116<TRNAMT>100.00<FITID>1<NAME>DEPOSIT</STMTTRN>\n'
  printf '<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19910114<TRNAMT>250.50<FITID>2<NAME>DEPOSIT</STMTTRN>\n'
  printf '<STMTTRN><TRNTYPE>CHECK<DTPOSTED>19910125<TRNAMT>-75.25<FITID>3<CHECKNUM>1001<NAME>CHECK</STMTTRN>\n'
  printf '<STMTTRN><TRNTYPE>FEE<DTPOSTED>19910130<TRNAMT>-9.99<FITID>4<NAME>SERVICE FEE</STMTTRN>\n'
  printf '</BANKTRANLIST><LEDGERBAL><BALAMT>265.26<DTASOF>19910131</LEDGERBAL></STMTRS>\n'
  printf '</STMTTRNRS></BANKMSGSRSV1></OFX>\n'
} >"$work/C/january.ofx"

open_session
start_program

# Bank 1 with January 31 as its statement, chosen with F1.
keys k
wait_for "RECONCILE BANK BALANCES"
keys Enter
wait_for "Statement             Date of Statement"
typed 1
keys Enter
typed 31
keys Enter
wait_for " 1/31/91"
keys F1
wait_for "Bank Account 1 - FIRST NATIONAL - Statement 1 - 1/31/91"
wait_for "F7 = Import Bank Statement"

keys F7
wait_for "IMPORT BANK STATEMENT"
wait_for "january.ofx"
keys Enter
wait_for "To Be Cleared Now"
summary=$(screen_text)
grep -qE 'Statement Lines Read +4$' <<<"$summary" || fail "lines read: $summary"
grep -qE 'To Be Cleared Now +3 +\$ +275\.25$' <<<"$summary" || fail "to clear: $summary"
grep -qE 'No Match in the Journal +1$' <<<"$summary" || fail "unmatched: $summary"
grep -qE 'Statement Ending Balance +\$ +265\.26$' <<<"$summary" || fail "ending: $summary"
grep -qE 'Difference +\$ +-9\.99$' <<<"$summary" || fail "difference: $summary"
grep -qiE 'ofx|dtd|opensp|error' <<<"$(grep -v 'january.ofx\|OFX, QFX' <<<"$summary")" &&
  fail "parser messages on the screen: $summary"
typed Y
wait_for "3 Items Cleared on This Statement"
keys Enter
wait_for "Key In A Choice"
back_to_menu
quit_from_menu

problems=$(python3 - "$work/C" <<'PY'
import struct, sys
journal = open(sys.argv[1] + "/MVN1991J", "rb").read()
words = [struct.unpack_from("<H", journal, n * 24 + 2)[0] for n in range(len(journal) // 24)]
follow_up = open(sys.argv[1] + "/MVN1991B1S1.TXT").read()
problems = []
if words != [1, 1, 1, 0]: problems.append(f"clearing words {words}")
if "NO MATCH  1/30/1991" not in follow_up: problems.append(f"follow-up file: {follow_up!r}")
print("; ".join(problems))
PY
)
[[ -z $problems ]] || fail "files: $problems"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "statement import end-to-end: ok"
