#!/usr/bin/env bash
# Builds morvane and morvane-tool and starts morvane in the directory this
# script was started from, which is where the books are kept: make a folder
# for them, cd into it and run this script by its path.
# What the build is doing goes to standard error.
set -euo pipefail
start_dir=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"

# Started at the top of the source folder, the books would be made there,
# among the sources: said first, unless they are already kept there.
if [[ $start_dir == "$repo" && ! -e $repo/MVND && -t 0 ]]; then
  echo "You are in the program's source folder: the books would be kept here." >&2
  echo "Make a folder for your books, cd into it, and run $repo/scripts/run.sh" >&2
  read -r -p "Press Enter to keep them here anyway, Ctrl+C to stop: " _
fi

echo "Building morvane and morvane-tool in $repo/build (the first build takes about a minute)..." >&2
"$repo/scripts/build.sh" "$repo/build" --target morvane --target morvane-tool >&2
echo "Starting morvane in $start_dir; $repo/scripts/install.sh puts morvane and morvane-tool on your PATH." >&2
cd "$start_dir"
exec "$repo/build/morvane"
