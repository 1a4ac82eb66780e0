#!/usr/bin/env bash
# morvane-tool against real plain-text accounting programs: a generated year
# of 9,999 transactions with 65,285 shares is exported, hledger (and ledger)
# read the export back, and their balances must equal `morvane-tool
# balances` figure for figure: every bank, and every property and all
# properties together when the tool reports them. Every export format is
# read by a real reader of it: the journals by hledger and ledger, the CSV
# by Python's csv module (sixteen fields on every row), the JSON by its json
# module, whose rows must equal the CSV's field for field. The CSV export is
# then opened in LibreOffice Calc, whose cells must hold the same numbers.
# Exit 77 (skipped) when hledger or python3 is missing; the Calc part is
# skipped with a line when soffice is missing. Last, the PDF statements'
# cairo is loaded only by a command that makes one.
set -uo pipefail

tool=$(realpath "$1")
generator=$(realpath "$2")
command -v hledger >/dev/null || { echo "hledger not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$work" || exit 1
"$generator" "$work" 1991 C || { echo "FAIL: the year could not be generated"; exit 1; }

"$tool" check >check.txt 2>check.err || fail "check found faults in a sound year: $(cat check.txt check.err)"
"$tool" balances --json >balances.json 2>balances.err || fail "balances: $(cat balances.err)"
"$tool" export --format hledger >export.journal 2>export.err || fail "export: $(cat export.err)"
"$tool" export --format ledger >export.ledger 2>>export.err || fail "export ledger: $(cat export.err)"
"$tool" export --format csv >export.csv 2>>export.err || fail "export csv: $(cat export.err)"
"$tool" export --format json >export.json 2>>export.err || fail "export json: $(cat export.err)"

python3 - "$work" <<'PY' || fail "the CSV or JSON export does not read back"
import csv, json, sys
from decimal import Decimal

work = sys.argv[1]
rows = list(csv.reader(open(f"{work}/export.csv", newline="", encoding="utf-8")))
header, rows = rows[0], rows[1:]
widths = {len(row) for row in rows}
if widths != {len(header)}:
    sys.exit(f"CSV rows of {sorted(widths)} fields, the header has {len(header)}")
try:
    objects = json.load(open(f"{work}/export.json", encoding="utf-8"), parse_float=Decimal)
except ValueError as error:
    sys.exit(f"JSON: {error}")
if len(objects) != len(rows):
    sys.exit(f"{len(objects)} JSON rows, {len(rows)} CSV rows")
bad = 0
for line, (row, item) in enumerate(zip(rows, objects), start=2):
    if list(item) != header:
        sys.exit(f"JSON keys {list(item)} are not the CSV columns {header}")
    for name, field in zip(header, row):
        value = item[name]
        if isinstance(value, str):
            same = value == field
        else:
            same = value == (Decimal(field) if field else 0)
        if not same:
            bad += 1
            if bad <= 5:
                print(f"row {line} {name}: CSV {field!r}, JSON {value!r}")
kinds = {row[2] for row in rows}
specials = sum(row[6] == "251" for row in rows)
quoted = sum('"' in row[15] and "\\" in row[15] for row in rows)
print(f"CSV and JSON read back: {len(rows)} rows, kinds {sorted(kinds)}, "
      f"{specials} special payor/payee rows, {quoted} comments with quotes and backslashes")
if not {"receipt", "disbursement", "transfer"} <= kinds or specials == 0 or quoted == 0:
    sys.exit("the year lacks the cases the readers must meet")
sys.exit(1 if bad else 0)
PY

hledger -f - bal assets:bank -O csv <export.journal >hledger_banks.csv 2>hledger.err ||
  fail "hledger could not read the export: $(head -20 hledger.err)"
hledger -f - bal not:assets --pivot property --invert -O csv <export.journal \
  >hledger_properties.csv 2>>hledger.err || fail "hledger property pivot: $(head -20 hledger.err)"
if command -v ledger >/dev/null; then
  ledger -f export.ledger bal assets:bank --flat --no-total \
    --balance-format '%(account)\t%(quantity(scrub(display_total)))\n' >ledger_banks.txt 2>ledger.err ||
    fail "ledger could not read the export: $(head -20 ledger.err)"
else
  echo "ledger not installed: its part skipped"
fi

python3 - "$work" <<'PY' || fail "the balances differ"
import csv, json, os, sys
from decimal import Decimal

work = sys.argv[1]
tool = json.load(open(f"{work}/balances.json"), parse_float=Decimal)
failed = False

def money(text):
    text = text.replace("$", "").replace(",", "").strip()
    return Decimal(text) if text not in ("", "0") else Decimal("0.00")

def compare(what, expected, got):
    global failed
    if expected != got:
        print(f"{what}: morvane-tool {expected}, the other program {got}")
        failed = True

banks = {f"assets:bank{b['bank']}": b["balance"] for b in tool["banks"]}
hledger_banks = {row["account"]: money(row["balance"])
                 for row in csv.DictReader(open(f"{work}/hledger_banks.csv")) if row["account"] != "total"}
for account, balance in banks.items():
    compare(f"hledger {account}", balance, hledger_banks.get(account, Decimal("0.00")))
print(f"hledger agrees on {len(banks)} banks")

if os.path.exists(f"{work}/ledger_banks.txt"):
    ledger_banks = {}
    for line in open(f"{work}/ledger_banks.txt"):
        account, _, amount = line.rstrip("\n").partition("\t")
        ledger_banks[account] = money(amount)
    for account, balance in banks.items():
        compare(f"ledger {account}", balance, ledger_banks.get(account, Decimal("0.00")))
    print(f"ledger agrees on {len(banks)} banks")

if "properties" in tool:
    pivot = {}
    for row in csv.DictReader(open(f"{work}/hledger_properties.csv")):
        account = row["account"]
        if account == "total":
            compare("hledger all properties", tool["properties"]["all"], money(row["balance"]))
        elif account:
            pivot[int(account.split()[0])] = money(row["balance"])
    listed = {entry["property"] for entry in tool["properties"]["each"]}
    for entry in tool["properties"]["each"]:
        compare(f"hledger property {entry['property']}", entry["balance"],
                pivot.get(entry["property"], Decimal("0.00")))
    for property, balance in pivot.items():
        if property not in listed:
            compare(f"hledger property {property} (not listed)", Decimal("0.00"), balance)
    print(f"hledger agrees on {len(tool['properties']['each'])} properties and their total")
else:
    print("morvane-tool reports no property balances: properties not compared")
sys.exit(1 if failed else 0)
PY

if command -v soffice >/dev/null; then
  mkdir -p sheets home
  HOME="$work/home" timeout 240 soffice --headless \
    --infilter="Text - txt - csv (StarCalc):44,34,76,1" --convert-to fods \
    --outdir "$work/sheets" "$work/export.csv" >soffice.log 2>&1 ||
    fail "soffice could not convert the CSV: $(cat soffice.log)"
  python3 - "$work" <<'PY' || fail "the spreadsheet does not hold the exported figures"
import csv, json, sys
import xml.etree.ElementTree as ET
from decimal import Decimal

work = sys.argv[1]
TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"

def text_of(paragraph):
    # Runs of blanks are kept as <text:s text:c="n"/>.
    parts = [paragraph.text or ""]
    for child in paragraph:
        if child.tag == TEXT + "s":
            parts.append(" " * int(child.get(TEXT + "c", "1")))
        else:
            parts.append(text_of(child))
        parts.append(child.tail or "")
    return "".join(parts)

def cells(row):
    for cell in row.iter(TABLE + "table-cell"):
        repeat = int(cell.get(TABLE + "number-columns-repeated", "1"))
        kind = cell.get(OFFICE + "value-type")
        value = cell.get(OFFICE + "value") if kind == "float" else cell.get(OFFICE + "date-value")
        if kind == "string":
            value = "\n".join(text_of(p) for p in cell.iter(TEXT + "p"))
        for _ in range(min(repeat, 32)):
            yield kind, value

rows = []
for _, element in ET.iterparse(f"{work}/sheets/export.fods"):
    if element.tag == TABLE + "table-row":
        rows.append(list(cells(element))[:16])
        element.clear()
exported = list(csv.reader(open(f"{work}/export.csv", newline="")))
if len(rows) < len(exported):
    sys.exit(f"{len(rows)} rows in the sheet, {len(exported)} exported")
bad = 0
banks = {1: Decimal(0), 2: Decimal(0), 3: Decimal(0)}
for line, (sheet, source) in enumerate(zip(rows[1:], exported[1:]), start=2):
    number, date, signed = sheet[0], sheet[1], sheet[14]
    names = [sheet[i][1] or "" for i in (7, 9, 11)]
    if (number != ("float", source[0]) or date[0] != "date" or not date[1].startswith(source[1])
            or signed[0] != "float" or Decimal(signed[1]) != Decimal(source[14])
            or names != [source[7], source[9], source[11]]):
        bad += 1
        if bad <= 5:
            print(f"row {line}: sheet {sheet} against {source}")
    banks[int(source[3])] += Decimal(signed[1])
    if source[2] == "transfer":
        banks[int(source[4])] -= Decimal(signed[1])
tool = json.load(open(f"{work}/balances.json"), parse_float=Decimal)
for bank in tool["banks"]:
    if banks[bank["bank"]] != bank["balance"]:
        print(f"bank {bank['bank']}: sheet sums {banks[bank['bank']]}, balances {bank['balance']}")
        bad += 1
print(f"Calc read {len(rows) - 1} rows: {bad} differ")
sys.exit(1 if bad else 0)
PY
else
  echo "soffice (libreoffice-calc-nogui) not installed: the CSV part skipped"
fi

# cairo is loaded only when a PDF is made: no command starts with it (nor
# with a crypto library), and one that cannot be loaded refuses the PDF
# with the loader's reason and leaves no file.
if ldd "$tool" | grep -E 'libcairo|libcrypto|libfontconfig'; then
  fail "morvane-tool starts with the libraries above loaded"
fi
mkdir -p broken-cairo && echo "not a library" >broken-cairo/libcairo.so.2
LD_LIBRARY_PATH="$work/broken-cairo" "$tool" statement --property all --format pdf \
  --output "$work/statements.pdf" >pdf.out 2>pdf.err
status=$?
if [[ $status -ne 2 ]] || ! grep -q "the PDF could not be made: .*libcairo.so.2" pdf.err ||
  [[ -e "$work/statements.pdf" ]]; then
  fail "a cairo that cannot be loaded: status $status, $(cat pdf.err)"
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "morvane-tool export and balances agree with hledger"
