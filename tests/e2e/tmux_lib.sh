# What the end-to-end scripts share: a scratch directory, a tmux server of
# the script's own, and the few commands that drive the program in it.
# Source it after setting `binary`, `session` (and `key_pause`, the seconds to
# wait after each key, when the screens need it; `program_dir`, where the
# program runs, when not the scratch directory); it sets `work`, `socket`,
# `failures` and `e2e_dir`, and removes the server and the directory at exit.
work=$(mktemp -d)
socket="$work/tmux.sock"
failures=0
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Ends the script as skipped (77) unless every tool named is installed.
skip_unless_installed() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
  done
}

# Runs the python script on standard input with year_fixture importable.
year_python() { PYTHONPATH="$e2e_dir" PYTHONDONTWRITEBYTECODE=1 python3 - "$@"; }

tmx() { tmux -S "$socket" "$@"; }
screen_text() { tmx capture-pane -p -t "$session"; }

# Opens the script's 80x25 session, its pane running the command given
# (a pause until the program is started in it unless given).
open_session() {
  export TERM=xterm-256color
  tmx -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$work" "${1:-sleep 30}"
  tmx set-option -t "$session" status off >/dev/null
}

# Waits until the pane shows the text (up to about 10 s).
wait_for() {
  local text=$1
  for _ in $(seq 1 100); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "never saw: $text"
  screen_text
  return 1
}

keys() {
  tmx send-keys -t "$session" "$@"
  sleep "${key_pause:-0}"
}
typed() {
  tmx send-keys -t "$session" -l "$1"
  sleep "${key_pause:-0}"
}

# The pane's command: the program in `program_dir` with an optional
# environment setting and an optional redirection, its process id into
# $work/pid; then its exit status into $work/status, the terminal modes it
# left into $work/modes and a marker to wait for.
program_command() {
  echo "cd '${program_dir:-$work}' && env ${1:-} sh -c 'echo \$\$ > \"$work/pid\"; exec \"\$0\"'" \
    "'$binary' ${2:-}; echo \$? > '$work/status'; stty -a > '$work/modes' 2>&1;" \
    "printf 'AFTER-EXIT'; sleep 30"
}
# Runs the program again in the pane (the arguments of program_command).
relaunch() {
  rm -f "$work/status" "$work/modes" "$work/pid"
  tmx respawn-pane -k -t "$session" "$(program_command "$@")"
}
# Starts the program and goes past the opening screen to the main menu.
start_program() {
  relaunch "$@"
  wait_for "PRESS 'Y'" || return 1
  keys x
  wait_for "MAIN MENU"
}
# Leaves the screen with F10 and waits for the main menu.
back_to_menu() {
  keys F10
  wait_for "MAIN MENU"
}
# Exit Program from the main menu, waiting until the program has ended.
quit_from_menu() {
  keys q
  wait_for "AFTER-EXIT"
}
# The status the program last ended with.
exit_status() { cat "$work/status" 2>/dev/null; }

# Sends a signal to the program whose process id is in the file given
# ($work/pid unless given), only while that process still runs the program.
signal_program() {
  local signal=$1 pid
  pid=$(cat "${2:-$work/pid}" 2>/dev/null) || return 1
  [[ -n $pid && $(readlink "/proc/$pid/exe" 2>/dev/null) == "$binary" ]] || return 1
  kill -s "$signal" "$pid"
}
# The terminal is back in the shell's modes: it echoes and reads lines.
check_modes_restored() {
  grep -qE -- ' -icanon| -echo ' "$work/modes" && fail "$1 left the terminal raw: $(cat "$work/modes")"
}

# Makes the chosen year's files blank once its drive is chosen: its three
# lists made blank, its five other files created with F7, then the main menu.
make_blank_files() {
  local list file
  keys Enter
  for list in "Property" "Account" "Payor/Payee"; do
    wait_for "$list List File Not Found on Drive"
    keys Down
    sleep 0.1
    keys Down
    sleep 0.1
    keys Enter
  done
  for file in "Journal" "Special Payor/Payee" "Comment" "Address" "Breakdown"; do
    wait_for "$file File Not Found, Press F7 to Create A Blank One"
    keys F7
  done
  wait_for "MAIN MENU"
}

# From the main menu, a new transaction's form opened as a receipt into
# bank 1, its date field next.
start_receipt() {
  keys a
  wait_for "Press 'ENTER' To Go To First Empty Record"
  keys Enter
  wait_for "F8 = Initialize Bank Name"
  keys Up Enter
  wait_for "ALT/A = Quick Bank Balances"
}
# From the main menu, records a receipt into bank 1: 3/15, $125.50 from the
# special payor/payee JONES CO, property 1, account 1 (named RENT), comment
# FIRST RENT; then back to the main menu.
enter_receipt() {
  start_receipt
  for field in 3 15 125.5; do
    typed "$field"
    keys Enter
  done
  keys Enter
  typed "*jones co"
  keys Enter
  typed "1"
  keys Enter
  typed "1"
  keys Enter
  wait_for "RENT"
  typed "first rent"
  keys Enter
  wait_for "Transaction 2"
  back_to_menu
}
# The listing on the screen shows that receipt's special payor/payee and comment.
check_receipt_texts_listed() {
  screen_text | grep -qF "Payor/Payee: (SPC) JONES CO" || fail "the special payor/payee not listed"
  screen_text | grep -qF "Comment: FIRST RENT" || fail "the comment not listed"
}
# From the main menu, Delete/Restore on transaction 1 with the mark given
# (+ deletes, - restores), then back to the main menu.
delete_or_restore() {
  keys d
  wait_for "DELETE/RESTORE TRANSACTION"
  typed "1"
  keys Enter
  wait_for "This Transaction is:"
  keys Enter
  wait_for "Restore Transaction and Record Transaction"
  typed "$1"
  sleep 0.2
  back_to_menu
}
