#!/usr/bin/env bash
# Text pasted into the real morvane in a detached 80x25 tmux session, as the
# terminal's bracketed paste (tmux paste-buffer -p, which brackets it only
# when the program has set the mode): "ONE", a line break and "TWO" pasted
# into the property list's first name field make one entry, "ONE TWO", and
# the line break is no Enter that stores "ONE" and starts a second. After
# the program has ended the mode is unset again: a paste into the shell's
# terminal comes without the markers.
# Exit 77 (skipped) when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
session=morvane-paste
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3

year=2026
year_python "$work" "$year" <<'PY'
import sys
from year_fixture import write_year
write_year(sys.argv[1], int(sys.argv[2]))
PY

# The name of property `1`, `2`, ... as the list file holds it, NULs dropped.
property_name() {
  dd if="$work/C/MVN${year}I" bs=1 skip=$((453 + 42 * $1)) count=40 2>/dev/null | tr -d '\0'
}

open_session

start_program
keys m
wait_for "PROPERTY LIST"
keys F8
wait_for "ESC = Exit Entry Mode"
tmx set-buffer -b pasted "$(printf 'one\ntwo')"
tmx paste-buffer -p -b pasted -t "$session"
wait_for "1    ONE TWO"
sleep 0.3
screen_text | grep -qE '^ {15}2 *$' || fail "the line break in the paste started a second entry"
keys Enter
sleep 0.3
keys Escape
wait_for "F8 = Amend or Add to List"
back_to_menu
quit_from_menu

name=$(property_name 1)
[[ $name == "ONE TWO$(printf '%33s' '')" ]] || fail "property 1 is '$name'"
name=$(property_name 2)
[[ -z ${name// /} ]] || fail "property 2 is '$name', the paste made two entries"

# The program has ended and the pane's shell terminal echoes what comes in:
# a paste now brackets nothing.
tmx set-buffer -b after "AFTER-PASTE"
tmx paste-buffer -p -b after -t "$session"
wait_for "AFTER-PASTE"
screen_text | grep -qF '[200~' && fail "the bracketed-paste mode was left set at the end"

[[ $failures -eq 0 ]] || exit 1
echo "paste: all checks passed"
