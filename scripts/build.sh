#!/usr/bin/env bash
# Configures and builds into the directory given (default: build).
# Usage: build.sh [DIR] [--target NAME]... [CMAKE-ARGS]...
# --target builds only that target (the programs alone build in about half
# the time of the whole suite); the other arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
targets=()
configure_args=()
while (($# > 0)); do
  if [[ $1 == --target && $# -ge 2 ]]; then
    targets+=(--target "$2")
    shift 2
  else
    configure_args+=("$1")
    shift
  fi
done
cmake -S . -B "$build_dir" -G Ninja "${configure_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
