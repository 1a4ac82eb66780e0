#!/usr/bin/env bash
# Whole-process timings of morvane-tool on a generated year of 9,999
# transactions and 65,285 shares, each the median of RUNS runs (a busy
# machine disturbs a median less than it favours a lucky fastest run):
#   balances   against read_and_sum, a process that only reads the same
#              files and sums their amount fields (the aim: within 2x);
#   export     in each of its four formats, against cat writing the same
#              output to the same place, the two run in turns (the aim:
#              within 1.5x);
#   ledger -f export.journal bal assets:bank on the same year, for scale.
# Usage: bench/tool/tool_timing.sh [BUILD_DIR] (default: build; optimised).
set -euo pipefail
source "$(dirname "$(realpath "$0")")/median.sh"
build=$(realpath "${1:-build}")
runs=${RUNS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/generate_tool_year" "$work" 1991 C
tool="$build/morvane-tool"
"$tool" export --format hledger >export.journal
"$tool" export --format csv >export.csv
"$tool" export --format ledger >export.ledger
"$tool" export --format json >export.json

to_file() { local out=$1; shift; "$@" >"$out"; }

floor=$(median "$build/read_and_sum" "$work" 1991 C)
balances=$(median "$tool" balances)
balances_json=$(median "$tool" balances --json)
read -r export_hledger write_hledger < <(paired_medians \
  "to_file '$work/out.journal' '$tool' export --format hledger" \
  "to_file '$work/out.journal' cat export.journal")
read -r export_csv write_csv < <(paired_medians \
  "to_file '$work/out.csv' '$tool' export --format csv" "to_file '$work/out.csv' cat export.csv")
read -r export_ledger write_ledger < <(paired_medians \
  "to_file '$work/out.ledger' '$tool' export --format ledger" \
  "to_file '$work/out.ledger' cat export.ledger")
read -r export_json write_json < <(paired_medians \
  "to_file '$work/out.json' '$tool' export --format json" "to_file '$work/out.json' cat export.json")
check=$(median "$tool" check)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "year: 9,999 transactions, 65,285 shares; export.journal $(stat -c %s export.journal) bytes," \
  "export.csv $(stat -c %s export.csv), export.json $(stat -c %s export.json); median of $runs runs"
printf '%-36s %8s us\n' "read_and_sum (floor)" "$floor"
printf '%-36s %8s us  %sx the floor\n' "morvane-tool balances" "$balances" "$(ratio "$balances" "$floor")"
printf '%-36s %8s us  %sx the floor\n' "morvane-tool balances --json" "$balances_json" \
  "$(ratio "$balances_json" "$floor")"
printf '%-36s %8s us  %sx the floor\n' "morvane-tool check" "$check" "$(ratio "$check" "$floor")"
printf '%-36s %8s us  %sx cat of its output (%s us)\n' "morvane-tool export (hledger)" \
  "$export_hledger" "$(ratio "$export_hledger" "$write_hledger")" "$write_hledger"
printf '%-36s %8s us  %sx cat of its output (%s us)\n' "morvane-tool export --format csv" \
  "$export_csv" "$(ratio "$export_csv" "$write_csv")" "$write_csv"
printf '%-36s %8s us  %sx cat of its output (%s us)\n' "morvane-tool export --format ledger" \
  "$export_ledger" "$(ratio "$export_ledger" "$write_ledger")" "$write_ledger"
printf '%-36s %8s us  %sx cat of its output (%s us)\n' "morvane-tool export --format json" \
  "$export_json" "$(ratio "$export_json" "$write_json")" "$write_json"
if command -v ledger >/dev/null; then
  ledger_runs=${LEDGER_RUNS:-5}
  runs=$ledger_runs
  ledger_bal=$(median ledger -f export.journal bal assets:bank)
  printf '%-36s %8s us  (median of %s runs)\n' "ledger -f export.journal bal assets:bank" \
    "$ledger_bal" "$ledger_runs"
  printf '%-36s %8sx\n' "ledger bal / morvane-tool balances" "$(ratio "$ledger_bal" "$balances")"
  printf '%-36s %8sx\n' "ledger bal / (export + balances)" \
    "$(ratio "$ledger_bal" "$((export_hledger + balances))")"
else
  echo "ledger not installed: its timing skipped"
fi
