#!/usr/bin/env bash
# scripts/install.sh into a scratch prefix, from the build under test: both
# programs and both manual pages land where it says, the programs run from
# there, and what it says about PATH is so. Without a prefix, a user who is
# not root gets ~/.local (checked with a scratch HOME; as root that would be
# /usr/local, which a test leaves alone).
# Usage: install_prefix.sh BUILD_DIR
set -uo pipefail

build_dir=$(realpath "$1")
install=$(realpath "$(dirname "$0")/../../scripts/install.sh")
source_docs=$(realpath "$(dirname "$0")/../../docs")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs install.sh with the arguments given; its standard output into $work/said.
run_install() {
  if ! BUILD_DIR=$build_dir "$install" "$@" >"$work/said" 2>"$work/errors"; then
    fail "install.sh $* failed: $(cat "$work/errors")"
  fi
}
said() { grep -qF -- "$1" "$work/said" || fail "install.sh did not say: $1 (it said: $(cat "$work/said"))"; }

# The programs and pages under PREFIX, the pages the source's own.
check_prefix() {
  local prefix=$1 page
  for program in morvane morvane-tool; do
    [[ -x $prefix/bin/$program ]] || fail "no $prefix/bin/$program"
  done
  for page in morvane.1 morvane-tool.1; do
    cmp -s "$prefix/share/man/man1/$page" "$source_docs/$page" ||
      fail "$prefix/share/man/man1/$page is not docs/$page"
  done
}

prefix=$work/prefix
run_install "$prefix"
check_prefix "$prefix"
said "Installed morvane and morvane-tool in $prefix/bin, their manual pages in $prefix/share/man/man1."
said "$prefix/bin is not on your PATH"
said "echo 'export PATH=\"$prefix/bin:\$PATH\"' >> ~/.bashrc"

# Installed, the tool runs from its new place, found by its bare name.
if ! (cd "$work" && PATH=$prefix/bin:$PATH morvane-tool --help) >"$work/help" 2>&1; then
  fail "morvane-tool --help from the prefix failed: $(cat "$work/help")"
fi
grep -q "^Usage: morvane-tool" "$work/help" || fail "morvane-tool --help said: $(cat "$work/help")"

# Again with the prefix on PATH: an install over the first, and man finds the pages.
PATH=$prefix/bin:$PATH run_install "$prefix"
check_prefix "$prefix"
said "$prefix/bin is on your PATH"
if command -v man >/dev/null; then
  for page in morvane morvane-tool; do
    found=$(PATH=$prefix/bin:$PATH MANPATH='' man -w "$page" 2>&1)
    [[ $found == "$prefix/share/man/man1/$page.1" ]] || fail "man -w $page found: $found"
  done
fi

if [[ $(id -u) -ne 0 ]]; then
  mkdir -p "$work/home"
  HOME=$work/home run_install
  check_prefix "$work/home/.local"
  said "Installed morvane and morvane-tool in $work/home/.local/bin"
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "install: both programs and their pages in place"
