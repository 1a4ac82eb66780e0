#!/usr/bin/env bash
# morvane-tool carry-forward read back by the real morvane in a detached
# 80x25 tmux session: 1991 holds allocations over properties, a transfer
# between banks, a property whose balance is negative and money no property
# holds; 1992 has the same lists and an empty journal. After the carry-forward
# the program's bank balances screen (menu row H) and property balances
# (F7 there) for 1992 show `morvane-tool balances --year 1991`'s closing
# figures, bank for bank and property for property.
# Exit 77 (skipped) when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
tool=$(realpath "$2")
session=morvane-carry-forward
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

# 1991 and 1992 on drive C, 1992 the year the program opens.
year_python "$work" <<'PY'
import struct, sys
from year_fixture import YEAR_BASE, YEAR_LIST_SIZE, journal_record, write, write_year

NOT_USED, IN, OUT = 3, 1, 2
def flags(receiving=0, paying=0):
    codes = [IN if bank == receiving else OUT if bank == paying else NOT_USED for bank in (1, 2, 3)]
    return sum(code << (2 * bank) for bank, code in zip((1, 2, 3), codes))

# Breakdown record 0 is filler; each share is its next link, property and amount.
shares = [(2, 1, 60000), (0, 2, 40000), (4, 1, 5000), (0, 3, 2025)]
breakdown = b" " * 8 + b"".join(struct.pack("<HBBi", nxt, prop, 0, cents) for nxt, prop, cents in shares)
ALLOCATION = 250
journal = [
    journal_record(flags(1), 100000, ALLOCATION + 1, 1, 10, 1, 1),  # 600.00 + 400.00
    journal_record(flags(0, 1), 25075, 3, 2, 3, 1, 2, 101),         # property 3 below zero
    journal_record(flags(2, 1), 30000, 0, 3, 1, 0, 0),              # bank 1 to bank 2
    journal_record(flags(2), 12550, 2, 4, 9, 1, 1),
    journal_record(flags(0, 2), 7025, ALLOCATION + 3, 5, 5, 1, 2),  # 50.00 + 20.25
    journal_record(flags(3), 4500, 0, 6, 6, 1, 1),                  # held by no property
]
lists = dict(properties={1: "OAK AVENUE", 2: "ELM STREET", 3: "PINE ROAD"},
             accounts={1: ("RENT", "R"), 2: ("REPAIRS", "D")}, payors={1: "SMITH REALTY"},
             payor_header=b"FIRST NATIONAL".ljust(24) + b"SAVINGS".ljust(24) + b"CREDIT UNION".ljust(24))
work = sys.argv[1]
write_year(work, 1992, **lists)
write_year(work, 1991, journal=journal, **lists)
write(f"{work}/C/MVN1991B", breakdown)
year_list = bytearray(YEAR_LIST_SIZE)
year_list[0] = 1992 - YEAR_BASE
year_list[1991 - YEAR_BASE] = year_list[1992 - YEAR_BASE] = ord("C")
write(f"{work}/MVND", year_list)
PY

cd "$work" || exit 1
"$tool" balances --year 1991 --json >closing.json 2>closing.err ||
  fail "balances of 1991: $(cat closing.err)"
"$tool" carry-forward --from 1991 --to 1992 --account 1 --drive C >carry.txt 2>carry.err ||
  fail "carry-forward: $(cat carry.txt carry.err)"

open_session
start_program
keys h
wait_for "DISPLAY BANK BALANCES"
wait_for "Current Balances After All Transactions"
screen_text >banks.txt
keys F7
wait_for "PROPERTY BALANCES"
wait_for "Balance of All Receipts Less All Disbursements"
screen_text >properties.txt
back_to_menu
quit_from_menu

python3 - "$work" <<'PY' || fail "the screens of 1992 differ from the closing balances of 1991"
import json, re, sys
from decimal import Decimal

work = sys.argv[1]
closing = json.load(open(f"{work}/closing.json"), parse_float=Decimal)
banks_screen = open(f"{work}/banks.txt").read()
properties_screen = open(f"{work}/properties.txt").read()
problems = []

def shown(text):
    return "{:,.2f}".format(text)

# The current balances: each bank's figure in its column of the row below
# the heading.
current = banks_screen.split("Current Balances After All Transactions")[1].split("\n")[1]
columns = re.findall(r"\$\s*(-?[\d,]+\.\d\d)", current)
for bank in closing["banks"]:
    figure = shown(bank["balance"])
    if len(columns) < bank["bank"] or columns[bank["bank"] - 1] != figure:
        problems.append(f"bank {bank['bank']}: closing {figure}, the screen's row: {current.strip()!r}")
if "YEAR 1992" not in banks_screen:
    problems.append("the screens are not of 1992")

total = shown(closing["properties"]["all"])
if not re.search(r"Balance of All Receipts Less All Disbursements \$\s*" + re.escape(total), properties_screen):
    problems.append(f"all properties: closing {total}")
for entry in closing["properties"]["each"]:
    figure = shown(entry["balance"])
    pattern = rf"^\s*{entry['property']}\s+\S.*\$\s*{re.escape(figure)}\s*$"
    if not re.search(pattern, properties_screen, re.M):
        problems.append(f"property {entry['property']}: closing {figure}")
if len(closing["properties"]["each"]) < 3 or not any(e["balance"] < 0 for e in closing["properties"]["each"]):
    problems.append("1991 lacks the negative property balance the test needs")
for problem in problems:
    print(problem)
if problems:
    print(banks_screen)
    print(properties_screen)
sys.exit(1 if problems else 0)
PY

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "carry-forward end-to-end: the program shows 1991's closing balances in 1992"
