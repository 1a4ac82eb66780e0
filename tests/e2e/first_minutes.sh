#!/usr/bin/env bash
# README's "The first three minutes", step by step, through the real morvane
# in a detached 80x25 tmux session started in an empty folder: each step's
# words are looked for in README (so the two cannot drift apart), its keys
# sent, and the outcome README gives checked: bank 1 shows $ 850.00 and F7
# shows it on 12 ELM STREET.
# Usage: first_minutes.sh MORVANE [README]
# Exit 77 (skipped) when tmux is missing.
set -uo pipefail

binary=$(realpath "$1")
readme=$(realpath "${2:-$(dirname "$0")/../../README.md}")
session=morvane-first-minutes
key_pause=0.1
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux

# The section's text with its lines joined and blanks run together.
section=$(sed -n '/^## The first three minutes/,/^## /p' "$readme" | tr -s ' \n' '  ')
# The step of README that the keys after it carry out.
step() {
  grep -qF -- "$1" <<<"$section" || fail "README's first three minutes no longer say: $1"
}

program_dir=$work/books
mkdir -p "$program_dir"
year=$(date +%Y)
open_session

step 'In an empty folder, start this repository'"'"'s `scripts/run.sh`'
step 'press a key at the first screen; "Year List Not Found on Current Drive": choose "Make Blank Year List File" (↓, Enter).'
relaunch
wait_for "PRESS 'Y'"
keys x
wait_for "Year List Not Found on Current Drive"
keys Down
keys Enter

step '2. The year chooser opens on this year: press C (its files go on drive C:, the folder `C`) and Enter.'
wait_for "CHOOSE ACCOUNTING YEAR"
screen_text | grep -qE "Active Year ►►► +│ Year $year " || fail "the chooser is not on $year: $(screen_text)"
keys c
wait_for "Year $year - Data Located on Drive - C:"
keys Enter

step '3. For each of the three lists, "... List File Not Found on Drive": ↓ ↓ to "Make Blank ...", Enter; then F7 for each of the five other files. The main menu opens.'
for list in Property Account Payor/Payee; do
  wait_for "$list List File Not Found on Drive"
  keys Down
  keys Down
  wait_for "Make Blank $list List File"
  keys Enter
done
for file in Journal "Special Payor/Payee" Comment Address Breakdown; do
  wait_for "$file File Not Found, Press F7 to Create A Blank One"
  keys F7
done
wait_for "MAIN MENU"

step '4. N (Account List), F8, type RENT, Enter, R, Enter, Esc (the list is saved), Esc (the main menu again); M (Property List), F8, type 12 ELM STREET, Enter, Esc, Esc.'
keys n
wait_for "ACCOUNT LIST"
keys F8
typed RENT
keys Enter
typed R
keys Enter
keys Escape
wait_for "F8 = Amend or Add to List"
keys Escape
wait_for "MAIN MENU"
keys m
wait_for "PROPERTY LIST"
keys F8
typed "12 ELM STREET"
keys Enter
keys Escape
wait_for "F8 = Amend or Add to List"
keys Escape
wait_for "MAIN MENU"

step '5. A (Enter Transaction), Enter; ↑ makes bank 1 a Receipt, Enter; type the month, Enter, the day, Enter, `850`, Enter, Enter (no check number), `*` and SMITH REALTY, Enter, `1`, Enter, `1`, Enter, a comment, Enter: the receipt is recorded. F10.'
start_receipt
for field in 3 1 850; do
  typed "$field"
  keys Enter
done
keys Enter
typed "*"
typed "SMITH REALTY"
keys Enter
typed 1
keys Enter
wait_for "Property(s): 1   - 12 ELM STREET"
typed 1
keys Enter
wait_for "Account: 1   - RENT"
typed "first rent"
keys Enter
wait_for "Transaction 2"
keys F10
wait_for "MAIN MENU"

step '6. H: bank 1 shows $ 850.00; F7 shows it on 12 ELM STREET.'
keys h
wait_for "DISPLAY BANK BALANCES"
screen_text | grep -qE '^║ \$ +850\.00 +║ \$ +0\.00 ' || fail "bank 1 does not show \$ 850.00: $(screen_text)"
keys F7
wait_for "PROPERTY BALANCES"
screen_text | grep -qE '^ +1 +12 ELM STREET +\$ +850\.00$' ||
  fail "12 ELM STREET does not show \$ 850.00: $(screen_text)"
back_to_menu
quit_from_menu

[[ -s $program_dir/MVND && -s $program_dir/C/MVN${year}J ]] ||
  fail "the year list and the journal are not in the folder and its C: $(ls -R "$program_dir")"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "README's first three minutes: ok"
