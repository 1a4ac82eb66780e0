#!/usr/bin/env bash
# Builds morvane and runs it in the directory this script was started from.
set -euo pipefail
start_dir=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
"$repo/scripts/build.sh" "$repo/build" >/dev/null
cd "$start_dir"
exec "$repo/build/morvane"
