#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs
# them when run as root, otherwise prints the apt-get line and stops.
set -euo pipefail

packages=(cmake ninja-build g++ libncurses-dev nettle-dev libgtest-dev libbenchmark-dev tmux
  libofx-dev libcsv-dev libcairo2-dev fonts-dejavu-core clang-format clang libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# The spreadsheet the import-file test opens its files in, without its
# desktop parts, and the interpreter that reads the converted sheet. The
# build does not need them: when they cannot be installed that test is
# skipped and says why.
spreadsheet_packages=(libreoffice-calc-nogui python3)
spreadsheet_missing=()
for package in "${spreadsheet_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    spreadsheet_missing+=("$package")
  fi
done
if ((${#spreadsheet_missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends \
      "${spreadsheet_missing[@]}"; }; then
      echo "Could not install ${spreadsheet_missing[*]}: the import-file test will be skipped" >&2
    fi
  else
    echo "For the import-file test: sudo apt-get install -y --no-install-recommends" \
      "${spreadsheet_missing[*]}" >&2
  fi
fi

# poppler's pdftotext and pdftoppm, which read the owner statements' PDF
# back in the tests; without them that test is skipped and says why.
if ! dpkg-query -W -f='${Status}' poppler-utils 2>/dev/null | grep -q "install ok installed"; then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends poppler-utils; }; then
      echo "Could not install poppler-utils: the statement PDF test will be skipped" >&2
    fi
  else
    echo "For the statement PDF test: sudo apt-get install -y --no-install-recommends" \
      "poppler-utils" >&2
  fi
fi

# The spooler of the check-printing end-to-end test, without the desktop and
# filter packages it recommends, and the python3 its printer listener runs on.
spooler_packages=(cups cups-client python3)
spooler_missing=()
for package in "${spooler_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    spooler_missing+=("$package")
  fi
done
if ((${#spooler_missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${spooler_missing[@]}"
  else
    echo "For the spooler test: sudo apt-get install -y --no-install-recommends" \
      "${spooler_missing[*]}" >&2
  fi
fi

# The plain-text accounting programs the command-line tool's export is read
# back with, by its end-to-end test and its benchmark. Only that test and
# the benchmark need them: when they cannot be installed the test is
# skipped and says why.
ledger_packages=(hledger ledger)
ledger_missing=()
for package in "${ledger_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    ledger_missing+=("$package")
  fi
done
if ((${#ledger_missing[@]} > 0)); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends \
      "${ledger_missing[@]}"; }; then
      echo "Could not install ${ledger_missing[*]}: the export test will be skipped" >&2
    fi
  else
    echo "For the export test: sudo apt-get install -y --no-install-recommends" \
      "${ledger_missing[*]}" >&2
  fi
fi
