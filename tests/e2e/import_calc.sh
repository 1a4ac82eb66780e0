#!/usr/bin/env bash
# The account totals' import files opened in a real spreadsheet: the real
# morvane runs in a detached 80x25 tmux session on a year made here, writes
# the monthly file for all properties and the year totals file of one
# property, and LibreOffice Calc converts each to a flat spreadsheet whose
# cells are then read: text cells are strings, amounts are floats of the
# exact value (negative ones negative), one row per account, one column
# per month. Exit 77 (skipped) when tmux, python3 or soffice are missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-calc
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3
command -v soffice >/dev/null || { echo "soffice (libreoffice-calc-nogui) not installed: skipped"; exit 77; }

# Year 2026 on drive C: accounts 1 RENT and 2 LATE "FEES" (receipts), 5
# REPAIRS (disbursements), property 7 OAK AVENUE, and a few transactions,
# three of them together beyond what 32 bits hold.
year_python "$work" <<'PY'
import sys
from year_fixture import DISBURSEMENT, RECEIPT, journal_record, write_year
# Each on day 5, from payor/payee 4.
def record(flags, amount, prop, month, account):
    return journal_record(flags, amount, prop, month, 5, 4, account)
write_year(sys.argv[1], 2026,
           accounts={1: ("RENT", "R"), 2: ('LATE "FEES"', "R"), 5: ("REPAIRS", "D")},
           properties={7: "OAK AVENUE"}, payors={4: "SMITH REALTY"},
           journal=[record(RECEIPT, 123456, 7, 1, 1),
                    record(RECEIPT, -50, 7, 2, 2),
                    record(DISBURSEMENT, 2500, 3, 3, 5),
                    record(RECEIPT, 999999999, 3, 3, 1),
                    record(RECEIPT, 999999999, 3, 3, 1),
                    record(RECEIPT, 999999999, 3, 3, 1)])
PY

open_session
start_program

# The monthly totals of all properties through the latest month: C:\MVN26000.PRN.
keys i
wait_for "Key in Property Number or F1 to Select from List"
keys Enter
wait_for "Highlight Item for Selection"
keys Down
sleep 0.1
keys Down
sleep 0.1
keys Enter
wait_for "Select Last Month for Report"
keys Enter
wait_for 'Now Making a Lotus123 Import File Named "C:\MVN26000.PRN"'
wait_for "File Complete - Press Any Key to Return to Main Menu"
keys x
wait_for "MAIN MENU"

# The year totals of property 7: C:\MVN26007.PRN.
keys i
wait_for "Key in Property Number or F1 to Select from List"
keys 7 Enter
wait_for "Highlight Item for Selection"
keys Down
sleep 0.1
keys Down
sleep 0.1
keys Down
sleep 0.1
keys Enter
wait_for 'Now Making a Lotus123 Import File Named "C:\MVN26007.PRN"'
wait_for "File Complete - Press Any Key to Return to Main Menu"
keys x
wait_for "MAIN MENU"
quit_from_menu

mkdir -p "$work/home" "$work/sheets"
for name in MVN26000 MVN26007; do
  if [[ ! -f "$work/C/$name.PRN" ]]; then
    fail "C/$name.PRN not written"
    continue
  fi
  HOME="$work/home" timeout 180 soffice --headless \
    --infilter="Text - txt - csv (StarCalc):44,34,76" --convert-to fods \
    --outdir "$work/sheets" "$work/C/$name.PRN" >"$work/soffice.log" 2>&1 ||
    fail "soffice could not convert $name.PRN: $(cat "$work/soffice.log")"
done

# Each expected row: cells as type:value, a string's value with its blanks
# trimmed, a float's value compared exactly as a decimal.
check_sheet() {
  local sheet=$1 expected=$2
  python3 - "$sheet" "$expected" <<'EOF' || fail "$(basename "$1") does not hold the expected cells"
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"

def cell_text(cell):
    out = []
    for p in cell.findall(f"{{{TEXT}}}p"):
        out.append(p.text or "")
        for child in p:
            if child.tag == f"{{{TEXT}}}s":
                out.append(" " * int(child.get(f"{{{TEXT}}}c", "1")))
            else:
                out.append("".join(child.itertext()))
            out.append(child.tail or "")
    return "".join(out)

rows = []
for row in ET.parse(sys.argv[1]).iter(f"{{{TABLE}}}table-row"):
    cells = []
    for cell in row.findall(f"{{{TABLE}}}table-cell"):
        repeat = int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
        kind = cell.get(f"{{{OFFICE}}}value-type")
        if kind is None:
            continue
        value = cell.get(f"{{{OFFICE}}}value") if kind == "float" else cell_text(cell).strip()
        cells.extend([(kind, value)] * repeat)
    if cells:
        rows.append(cells)

expected = [[tuple(cell.split(":", 1)) for cell in line.split("|")]
            for line in sys.argv[2].strip().splitlines()]
ok = len(rows) == len(expected)
for got, want in zip(rows, expected):
    if len(got) != len(want):
        ok = False
        continue
    for (kind, value), (want_kind, want_value) in zip(got, want):
        if kind != want_kind:
            ok = False
        elif kind == "float" and Decimal(value) != Decimal(want_value):
            ok = False
        elif kind == "string" and value != want_value:
            ok = False
if not ok:
    print("got:", *rows, sep="\n  ")
    print("expected:", *expected, sep="\n  ")
sys.exit(0 if ok else 1)
EOF
}

check_sheet "$work/sheets/MVN26000.fods" "
string:YEAR 2026
string:TRANSACTIONS WITH ALL PROPERTIES
string:|string:JANUARY|string:FEBRUARY|string:MARCH
string:_____ RECEIPTS
string:RENT|float:1234.56|float:0|float:29999999.97
string:LATE 'FEES'|float:0|float:-0.50|float:0
string:_____ DISBURSEMENTS
string:REPAIRS|float:0|float:0|float:25.00
"
check_sheet "$work/sheets/MVN26007.fods" "
string:YEAR 2026   Property No. 7
string:OAK AVENUE
string:|string:YEAR TOTALS
string:_____ RECEIPTS
string:RENT|float:1234.56
string:LATE 'FEES'|float:-0.50
string:_____ DISBURSEMENTS
"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "import_calc: all checks passed"
