#!/usr/bin/env bash
# generate_tool_year's arguments: asked for help, it prints its usage and
# writes nothing; an unknown option, a year or a drive it cannot use, or a
# wrong count of arguments is refused with its usage and writes nothing, so
# that no folder is ever named after a mistyped option.
set -uo pipefail

generator=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work" || exit 1

# arguments | exit status | where the usage goes
cases=(
  "--help|0|out"
  "-h|0|out"
  "out --help|0|out"
  "--year 1991|2|err"
  "-x|2|err"
  "|2|err"
  "out 1991 C extra|2|err"
  "out 19x1|2|err"
  "out 1959|2|err"
  "out 1991 CD|2|err"
  "out 1991 c|2|err"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r arguments expected stream <<<"$entry"
  # shellcheck disable=SC2086
  "$generator" $arguments >out.txt 2>err.txt
  status=$?
  [[ $status == "$expected" ]] || fail "'$arguments': status $status, not $expected"
  if [[ $stream == out ]]; then
    grep -q '^usage: generate_tool_year DIR' out.txt || fail "'$arguments': no usage on standard output"
    [[ ! -s err.txt ]] || fail "'$arguments': wrote to standard error: $(cat err.txt)"
  else
    grep -q 'usage: generate_tool_year\|generate_tool_year: ' err.txt ||
      fail "'$arguments': no reason on standard error"
  fi
  left=$(find . -mindepth 1 ! -name out.txt ! -name err.txt)
  [[ -z $left ]] || fail "'$arguments' wrote $left"
  rm -rf -- ./* ./-* 2>/dev/null
done

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "generate_tool_year: every usage case passed"
