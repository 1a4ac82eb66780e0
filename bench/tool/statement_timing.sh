#!/usr/bin/env bash
# Whole-process timings of morvane-tool statement --property all on the
# worst-case year (9,999 transactions, 65,285 shares, 250 properties), each
# the median of RUNS runs, against its aims: PDF under 2 s, text and CSV
# under 0.3 s. Exits 1 when a median misses its aim.
# Usage: bench/tool/statement_timing.sh [BUILD_DIR] (default: build; optimised).
set -euo pipefail
source "$(dirname "$(realpath "$0")")/median.sh"
build=$(realpath "${1:-build}")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/generate_tool_year" "$work" 1991 C
tool="$build/morvane-tool"


missed=0
report() {
  local name=$1 us=$2 aim=$3
  local verdict=ok
  ((us <= aim)) || { verdict="MISSED"; missed=1; }
  printf '%-58s %8s us  (aim %s us) %s\n' "$name" "$us" "$aim" "$verdict"
}

report "statement --property all --format pdf --output all.pdf" \
  "$(median "$tool" statement --property all --format pdf --output "$work/all.pdf")" 2000000
report "statement --property all --format pdf --output DIR" \
  "$(median "$tool" statement --property all --format pdf --output "$work/pdf")" 2000000
report "statement --property all --format text" \
  "$(median "$tool" statement --property all --format text)" 300000
report "statement --property all --format csv" \
  "$(median "$tool" statement --property all --format csv)" 300000
echo "all.pdf: $(stat -c %s "$work/all.pdf") bytes, $(ls "$work/pdf" | wc -l) files in DIR"
exit "$missed"
