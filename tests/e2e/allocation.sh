#!/usr/bin/env bash
# An allocated receipt entered on the screen of the real morvane in a
# detached 80x25 tmux session: '*' in the property field, F2 to the
# allocation screen, shares over two properties, F2 back, the account and a
# comment, recorded. After a restart the property balances (menu row H, then
# F7) show the two shares, and the journal and breakdown files hold exactly
# the records of the chain. Exit 77 (skipped) when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }

session=morvane-allocation
source "$(dirname "$0")/tmux_lib.sh"

# Starts the program in the pane and goes past the opening screen.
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

# Year 2026 on drive C with blank journal files: properties 1 OAK AVENUE and
# 2 ELM STREET, account 6 INTEREST (receipts), payor/payee 7 FIRST BANK.
year=2026
python3 - "$work" "$year" <<'EOF'
import os, sys
work, year = sys.argv[1], int(sys.argv[2])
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
open(prefix + "I", "wb").write(list_file({1: ("OAK AVENUE", 0), 2: ("ELM STREET", 0)}))
open(prefix + "A", "wb").write(list_file({6: ("INTEREST", ord("R"))}))
open(prefix + "P", "wb").write(list_file({7: ("FIRST BANK", 0)}))
open(prefix + "J", "wb").write(b"")
open(prefix + "S", "wb").write(b" " * 40)
open(prefix + "C", "wb").write(b" " * 70)
open(prefix + "E", "wb").write(bytes(360))
open(prefix + "B", "wb").write(b" " * 8)
EOF

export TERM=xterm-256color
tmx -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" "sleep 30"
tmx set-option -t "$session" status off >/dev/null

# A receipt of 100.00 into bank 1 on 3/15 from payor/payee 7, allocated
# 60.00 to property 1 and 40.00 to property 2.
start_program
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
keys Enter
wait_for "F8 = Initialize Bank Name"
keys Up Enter
wait_for "ALT/A = Quick Bank Balances"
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
keys F10
wait_for "MAIN MENU"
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
keys F10
wait_for "MAIN MENU"
quit_from_menu

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "allocation end-to-end: all checks passed"
