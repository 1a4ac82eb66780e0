#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs
# them when run as root, otherwise prints the apt-get line and stops.
set -euo pipefail

packages=(cmake ninja-build g++ libncurses-dev libgtest-dev libbenchmark-dev tmux clang-format)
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
