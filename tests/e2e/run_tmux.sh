#!/usr/bin/env bash
# Runs the real morvane in a detached 80x25 tmux session: start-up screen,
# the missing year list menu, Make Blank, the year chooser, the current
# year's files made blank on drive C, the main menu and Exit Program.
# Exit 77 (skipped) when tmux is missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-e2e
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux

open_session "$(program_command)"

wait_for "PRESS 'Y' TO CHOOSE YEAR OR ANY OTHER KEY FOR DEFAULT YEAR"
wait_for "REAL ESTATE ACCOUNTING SOFTWARE"
screen_text | head -1 | grep -q '╔' || fail "frame top-left corner missing"
screen_text | grep -q '[╔╗║═]' || fail "large name not drawn"

keys x
wait_for "Year List Not Found on Current Drive"
wait_for "Search Again"
keys Down
sleep 0.2
keys Enter

# The blank year list makes the current year active with no drive: the
# chooser opens on it. Put it on drive C and make its eight files.
wait_for "CHOOSE ACCOUNTING YEAR"
year=$(date +%Y)
wait_for "Year $year - Data Located on Drive -"
keys c
wait_for "Year $year - Data Located on Drive - C:"
make_blank_files
wait_for "Enter Transaction"
wait_for "Exit Program"
wait_for "YEAR $year"

# Size and first bytes (decimal) of each of the year's files in C/.
check_file() {
  local letter=$1 size=$2 first=$3
  local path="$work/C/MVN$year$letter"
  if [[ ! -f $path ]]; then
    fail "C/MVN$year$letter not made"
    return
  fi
  local got
  got=$(stat -c %s "$path")
  [[ $got -eq $size ]] || fail "C/MVN$year$letter is $got bytes, not $size"
  got=$(od -An -tu1 -N4 "$path" | xargs)
  [[ $got == "$first" ]] || fail "C/MVN$year$letter begins '$got', not '$first'"
}
for letter in I A P; do check_file "$letter" 11000 "0 1 2 3"; done
check_file J 0 ""
check_file S 40 "32 32 32 32"
check_file C 70 "32 32 32 32"
check_file E 360 "0 0 0 0"
check_file B 8 "32 32 32 32"
for letter in I A P; do
  # Order bytes 1-250 are 1-250; everything after them is zero in a fresh list.
  order=$(od -An -tu1 -j250 -N1 "$work/C/MVN$year$letter" | xargs)
  [[ $order == 250 ]] || fail "C/MVN$year$letter order byte 250 is $order"
  rest=$(tail -c +252 "$work/C/MVN$year$letter" | tr -d '\0' | wc -c)
  [[ $rest -eq 0 ]] || fail "C/MVN$year$letter bytes 251 on are not all zero"
done

if [[ -f "$work/MVND" ]]; then
  size=$(stat -c %s "$work/MVND")
  [[ $size -eq 751 ]] || fail "MVND is $size bytes"
  index=$((year - 1959))
  first=$(od -An -tu1 -N1 "$work/MVND" | tr -d ' ')
  [[ $first -eq $index ]] || fail "MVND byte 0 is $first, not $index"
  drive=$(od -An -tu1 -j"$index" -N1 "$work/MVND" | tr -d ' ')
  [[ $drive -eq 67 ]] || fail "MVND byte $index is $drive, not 67 (C)"
  rest=$(tail -c 750 "$work/MVND" | tr -d '\0' | wc -c)
  [[ $rest -eq 1 ]] || fail "MVND holds other drive codes than the one chosen"
else
  fail "MVND not written"
fi

screen_text | grep -qE '^ +A   Enter Transaction +A$' || fail "menu row A not as drawn"
keys Down Down Up
sleep 0.2
quit_from_menu
status=$(exit_status)
[[ $status == 1 ]] || fail "Exit Program ended with status '$status', not 1"
# The program left the screen clear: only the marker printed after it remains.
leftover=$(screen_text | grep -v '^$' | grep -v 'AFTER-EXIT' | wc -l)
[[ $leftover -eq 0 ]] || { fail "screen not clean after exit"; screen_text; }
cursor=$(tmx display-message -p -t "$session" '#{cursor_flag}')
[[ $cursor == 1 ]] || fail "cursor not visible after exit"

# Ctrl+C at the main menu ends with status 0.
start_program
keys C-c
wait_for "AFTER-EXIT"
status=$(exit_status)
[[ $status == 0 ]] || fail "Ctrl+C ended with status '$status', not 0"

# Too small a terminal is refused with status 1.
tmx resize-window -t "$session" -x 80 -y 24 2>/dev/null
relaunch "" "2>'$work/err'"
wait_for "AFTER-EXIT"
status=$(exit_status)
[[ $status == 1 ]] || fail "small terminal gave status '$status', not 1"
grep -q '80x25' "$work/err" || fail "no size explanation on standard error: $(cat "$work/err")"

# A terminal that cannot place the cursor is refused the same way.
tmx resize-window -t "$session" -x 80 -y 25 2>/dev/null
relaunch "TERM=dumb" "2>'$work/err'"
wait_for "AFTER-EXIT"
status=$(exit_status)
[[ $status == 1 ]] || fail "TERM=dumb gave status '$status', not 1"
grep -q 'place the cursor' "$work/err" || fail "no explanation for TERM=dumb: $(cat "$work/err")"

# Every signal that ends the program leaves the terminal as the shell had it.
for signal in QUIT USR1 USR2 ALRM TERM PROF; do
  start_program
  signal_program "$signal" || fail "no program to send SIG$signal to"
  wait_for "AFTER-EXIT"
  status=$(exit_status)
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "SIG$signal gave status '$status', not $expected"
  screen_text | grep -q "MAIN MENU" && fail "SIG$signal left the menu on the screen"
  check_modes_restored "SIG$signal"
done

# Lists: two properties added and exchanged in the property list are
# still in that order after leaving the program and starting it again.
tmx resize-window -t "$session" -x 80 -y 25 2>/dev/null
start_program
keys m
wait_for "PROPERTY LIST"
wait_for "F8 = Amend or Add to List"
keys F8
wait_for "F6 = Erase Current Field"
typed "elm street"
keys Enter
sleep 0.2
typed "OAK AVENUE"
keys Enter
sleep 0.2
keys Escape
wait_for "F2 = Change Sequence of Items"
keys F2
wait_for "F8 = Exchange Item with Item Above"
keys Down
sleep 0.2
keys F8
sleep 0.2
keys Escape
wait_for "F2 = Change Sequence of Items"
order=$(screen_text | grep -oE '(ELM STREET|OAK AVENUE)' | xargs)
[[ $order == "OAK AVENUE ELM STREET" ]] || fail "exchanged properties show as '$order'"
keys Escape
wait_for "MAIN MENU"
quit_from_menu
property_list="$work/C/MVN${year}I"
places=$(od -An -tu1 -j1 -N3 "$property_list" | xargs)
[[ $places == "2 1 3" ]] || fail "property list order bytes 1-3 are '$places', not '2 1 3'"
name=$(dd if="$property_list" bs=1 skip=495 count=10 2>/dev/null)
[[ $name == "ELM STREET" ]] || fail "property 1 is named '$name'"
size=$(stat -c %s "$property_list")
[[ $size -eq 11000 ]] || fail "property list is $size bytes"

start_program
keys m
wait_for "OAK AVENUE"
order=$(screen_text | grep -oE '^ +[0-9]+ +(ELM STREET|OAK AVENUE)' | xargs)
[[ $order == "2 OAK AVENUE 1 ELM STREET" ]] || fail "after a restart the list shows '$order'"
keys Escape
wait_for "MAIN MENU"
quit_from_menu

# Enter Transaction: a receipt from a special payor/payee with a comment,
# recorded into the journal, special payor/payee and comment files and
# listed again after a restart.
start_program
keys n
wait_for "ACCOUNT LIST"
keys F8
wait_for "F6 = Erase Current Field"
typed "rent"
keys Enter
sleep 0.2
typed "r"
keys Enter
sleep 0.2
keys Escape
sleep 0.2
keys Escape
wait_for "MAIN MENU"
enter_receipt
quit_from_menu
journal="$work/C/MVN${year}J"
[[ $(stat -c %s "$journal") -eq 24 ]] || fail "journal is $(stat -c %s "$journal") bytes, not 24"
record=$(od -An -tu1 -N24 "$journal" | xargs)
[[ $record == "244 0 0 0 6 49 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0" ]] ||
  fail "journal record 1 is '$record'"
special=$(dd if="$work/C/MVN${year}S" bs=1 skip=40 count=40 2>/dev/null)
[[ $special == "JONES CO$(printf '%32s' '')" ]] || fail "special record 2 is '$special'"
comment=$(dd if="$work/C/MVN${year}C" bs=1 skip=70 count=70 2>/dev/null)
[[ $comment == "FIRST RENT$(printf '%60s' '')" ]] || fail "comment record 2 is '$comment'"

start_program
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
check_receipt_texts_listed
screen_text | grep -qF "Receive in Bank 1" || fail "the receipt not listed"
back_to_menu
quit_from_menu

# Delete/Restore: the receipt deleted with +, seen deleted after a restart,
# restored with -; only the deleted bit of its journal record ever changes.
start_program
delete_or_restore "+"
quit_from_menu
record=$(od -An -tu1 -N24 "$journal" | xargs)
[[ $record == "245 0 0 0 6 49 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0" ]] ||
  fail "the deleted journal record 1 is '$record'"
start_program
keys a
wait_for "Press 'ENTER' To Go To First Empty Record"
screen_text | grep -qF "Transaction 1    Has Been Deleted" || fail "the deletion not listed"
back_to_menu
delete_or_restore "-"
quit_from_menu
record=$(od -An -tu1 -N24 "$journal" | xargs)
[[ $record == "244 0 0 0 6 49 0 0 1 0 3 15 251 1 0 0 0 0 0 0 2 0 2 0" ]] ||
  fail "the restored journal record 1 is '$record'"
special=$(dd if="$work/C/MVN${year}S" bs=1 skip=40 count=40 2>/dev/null)
[[ $special == "JONES CO$(printf '%32s' '')" ]] || fail "special record 2 became '$special'"

# The terminal goes away without a hang-up signal (the window closed under a
# program in a session of its own): the program ends with status 1 instead of
# waiting on a terminal that will never send anything again.
gone_command="cd '$work' && setsid -f sh -c 'exec 3<&0; \"\$0\" <&3 3<&- & echo \$! > gone.pid;"
gone_command+=" wait \$!; echo \$? > gone.status' '$binary'; sleep 30"
tmx new-window -d -t "$session" -n gone "$gone_command"
for _ in $(seq 1 100); do
  tmx capture-pane -p -t "$session:gone" | grep -qF "PRESS 'Y'" && break
  sleep 0.1
done
tmx kill-window -t "$session:gone"
for _ in $(seq 1 50); do
  [[ -f "$work/gone.status" ]] && break
  sleep 0.1
done
if [[ -f "$work/gone.status" ]]; then
  status=$(cat "$work/gone.status")
  [[ $status == 1 ]] || fail "a vanished terminal gave status '$status', not 1"
else
  fail "the program went on after its terminal went away"
  signal_program TERM "$work/gone.pid"
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "e2e: all checks passed"
