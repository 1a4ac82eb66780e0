#!/usr/bin/env bash
# The real morvane killed outright (MORVANE_KILL_AT_WRITE=n: SIGKILL just
# before its n-th write point) while recording a disbursement with a special
# payor/payee and a comment, in a detached 80x25 tmux session, once for each
# of its write points; then started again: the year opens straight into the
# main menu, every file holds whole records, the three earlier transactions
# and their companions are intact, and the new one is either missing or
# whole. The year has been opened once before, so its change log is there.
# Then the same for a backup onto drive A over an older one, at each
# of its write points: every copy is the old one or the new one, the set as
# its record finishes it is one backup or the other, and the next backup
# leaves the new one whole with nothing staged beside it. Exit 77 (skipped)
# when tmux or python3 is missing.
set -uo pipefail

binary=$(realpath "$1")
fixture=$(cd "$(dirname "$0")/../fixtures/checks_run" && pwd)
session=morvane-crash
key_pause=0.1
source "$(dirname "$0")/tmux_lib.sh"
skip_unless_installed tmux python3
# The program runs in the world's directory, a fresh copy of the pristine one.
program_dir="$work/world"

# The populated year 1993 on drive C: three transactions, names, an address,
# a special name and a comment (the fixture's hex files made into bytes).
python3 "$e2e_dir/year_fixture.py" from-hex "$fixture" "$work/pristine"

# Each file holds whole records; the earlier transactions are as they were,
# their special name and comment too; a new journal record is the whole
# disbursement of 45.50 with check 17 naming ACME and ROOF.
check_files() {
  python3 - "$work/pristine/C/MVN1993" "$work/world/C/MVN1993" <<'PY'
import struct, sys
was, now = sys.argv[1], sys.argv[2]
def read(prefix, letter): return open(prefix + letter, "rb").read()
problems = []
for letter, size in (("J", 24), ("S", 40), ("C", 70), ("B", 8), ("E", 120)):
    data = read(now, letter)
    if len(data) % size: problems.append(f"{letter} is {len(data)} bytes, not whole records")
for letter, size in (("I", 11000), ("A", 11000), ("P", 11000)):
    if read(now, letter) != read(was, letter): problems.append(f"list {letter} changed")
for letter in "JSC":
    old = read(was, letter)
    if read(now, letter)[:len(old)] != old: problems.append(f"{letter}: earlier records changed")
journal = read(now, "J")
if len(journal) not in (72, 96): problems.append(f"journal holds {len(journal) // 24} records")
if len(journal) == 96:
    amount, = struct.unpack_from("<i", journal, 72 + 4)
    check, comment, special = struct.unpack_from("<HHH", journal, 72 + 18)
    if amount != 4550 or check != 17: problems.append(f"record 4: {amount} check {check}")
    names = read(now, "S")[(special - 1) * 40:(special - 1) * 40 + 4]
    notes = read(now, "C")[(comment - 1) * 70:(comment - 1) * 70 + 4]
    if names != b"ACME" or notes != b"ROOF":
        problems.append(f"record 4 names {names!r} and {notes!r}")
print("; ".join(problems))
PY
}

open_session

# The year opened once before, so that its change log has its baseline.
rm -rf "$work/world"
cp -r "$work/pristine" "$work/world"
start_program "" && quit_from_menu || fail "the first opening did not reach the menu"
[[ -s "$work/world/C/MVN1993L" ]] || fail "the first opening made no change log"
rm -rf "$work/pristine"
cp -r "$work/world" "$work/pristine"

# The disbursement appends its log entry, writes its special name, its
# comment and its journal record, and appends the entry's completion: five
# write points; a sixth is never reached.
for n in 1 2 3 4 5 6; do
  rm -rf "$work/world"
  cp -r "$work/pristine" "$work/world"
  start_program "MORVANE_KILL_AT_WRITE=$n" || continue
  keys a
  wait_for "Press 'ENTER' To Go To First Empty Record" || continue
  keys Enter
  wait_for "Transaction 4" || continue
  keys Enter
  for field in 3 4 45.5 17 '*acme' 12 9 roof; do
    typed "$field"
    keys Enter
  done
  if ((n <= 5)); then
    wait_for "AFTER-EXIT" || continue
    status=$(exit_status)
    [[ $status == 137 ]] || fail "kill at $n: status '$status', not 137 (SIGKILL)"
  else
    back_to_menu || continue
    quit_from_menu || continue
  fi
  problems=$(check_files 2>&1)
  [[ -z $problems ]] || fail "kill at $n: $problems"
  ls "$work/world/C" | grep -q '\.' && fail "kill at $n: files left beside the year's: $(ls "$work/world/C")"

  # Started again: the year opens, transactions 1-3 are listed as before.
  start_program "" || continue
  keys a
  wait_for "Press 'ENTER' To Go To First Empty Record" || continue
  screen_text | grep -qF "Transaction 3        Payor/Payee: (SPC) JOHN DOE" ||
    { fail "kill at $n: transaction 3 not listed"; screen_text; }
  back_to_menu || continue
  quit_from_menu || continue
  # Exit Program ends with status 1.
  [[ $(exit_status) == 1 ]] || fail "kill at $n: the restart ended with status $(exit_status)"
  problems=$(check_files 2>&1)
  [[ -z $problems ]] || fail "kill at $n, after the restart: $problems"
done

# The backup of 1993 onto drive A, and what its record says is still to be
# put in place. Prints the problems found.
check_backup() {
  python3 - "$work/world" "$1" <<'PY'
import os, sys
world, stage = sys.argv[1], sys.argv[2]
names = [f"MVN1993{letter}" for letter in "PAIJBSCEL"] + ["MVND"]
new = {name: open(f"{world}/C/{name}", "rb").read() for name in names[:9]}
new["MVND"] = open(f"{world}/MVND", "rb").read()[:251]
now = {name: open(f"{world}/A/{name}", "rb").read() for name in names}
problems = [f"{name} is neither copy" for name in names if now[name] not in (b"old", new[name])]
finished = dict(now)
record = f"{world}/A/.morvane-set"
if os.path.exists(record):
    for line in open(record).read().split("\n"):
        target = line[:-len(".stage-XXXXXX")]
        if target in names and os.path.exists(f"{world}/A/{line}"):
            finished[target] = open(f"{world}/A/{line}", "rb").read()
if finished != {name: b"old" for name in names} and finished != new:
    problems.append("the set finished is a mix of two backups")
left = [name for name in os.listdir(f"{world}/A") if name not in names]
if stage == "after" and left: problems.append(f"left beside the backup: {left}")
print("; ".join(problems))
PY
}

# Backup Data Current Property onto drive A, from the main menu.
start_backup() {
  keys o
  wait_for "BACKUP DATA CURRENT PROPERTY" && keys a Enter
}
# Past the finished backup's last file to the main menu, then Exit Program.
finish_backup() {
  wait_for "MVND to A:" && keys Enter && wait_for "MAIN MENU" && quit_from_menu
}

mkdir -p "$work/pristine/A"
for name in MVN1993P MVN1993A MVN1993I MVN1993J MVN1993B MVN1993S MVN1993C MVN1993E MVN1993L MVND; do
  printf old > "$work/pristine/A/$name"
done

# Copies of the nine files and the change log (ten writes), the set's record
# (a write and a rename) and ten renames: twenty-two write points; a
# twenty-third is never reached.
for n in $(seq 1 23); do
  rm -rf "$work/world"
  cp -r "$work/pristine" "$work/world"
  start_program "MORVANE_KILL_AT_WRITE=$n" || continue
  start_backup || continue
  if ((n <= 22)); then
    wait_for "AFTER-EXIT" || continue
    status=$(exit_status)
    [[ $status == 137 ]] || fail "backup killed at $n: status '$status', not 137 (SIGKILL)"
  else
    finish_backup || continue
  fi
  problems=$(check_backup killed 2>&1)
  [[ -z $problems ]] || fail "backup killed at $n: $problems"

  # Started again and backed up again: the new backup, whole, nothing left beside it.
  start_program "" || continue
  start_backup || continue
  finish_backup || continue
  problems=$(check_backup after 2>&1)
  [[ -z $problems ]] || fail "backup killed at $n, backed up again: $problems"
  grep -q old "$work/world/A/MVND" && fail "backup killed at $n: the old backup is still there"
done

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "the real program killed at each write point of an entry and of a backup: all passed"
