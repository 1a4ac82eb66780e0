#!/usr/bin/env bash
# Builds morvane and morvane-tool and installs them, with their manual
# pages, under a prefix: the one given, else /usr/local when run as root,
# else ~/.local. Then says where they went and whether that is on PATH.
# Usage: install.sh [PREFIX]   (BUILD_DIR: the build directory, default build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}
if (($# > 1)); then
  echo "Usage: $0 [PREFIX]" >&2
  exit 2
fi
if (($# == 1)); then
  prefix=$1
elif [[ $(id -u) -eq 0 ]]; then
  prefix=/usr/local
else
  prefix=$HOME/.local
fi
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

echo "Building morvane and morvane-tool in $build_dir (the first build takes about a minute)..." >&2
if [[ -e $build_dir/CMakeCache.txt ]]; then
  # Configured already, with its packages and its own options (such as a
  # sanitizer build's), which the build keeps; it configures again itself
  # when a CMakeLists.txt changed.
  cmake --build "$build_dir" -j "$(nproc)" --target morvane morvane-tool >&2
else
  "$repo/scripts/setup.sh"
  "$repo/scripts/build.sh" "$build_dir" --target morvane --target morvane-tool >&2
fi
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

# Where the files went, as the install itself listed them.
installed() { grep -m1 "/$1\$" "$build_dir/install_manifest.txt" | xargs dirname; }
bin=$(installed morvane)
man_dir=$(installed morvane.1)
echo "Installed morvane and morvane-tool in $bin, their manual pages in $man_dir."
case ":$PATH:" in
  *":$bin:"*)
    echo "$bin is on your PATH: start morvane in the folder of your books; man morvane and"
    echo "man morvane-tool show the manual pages."
    ;;
  *)
    echo "$bin is not on your PATH. Add it (for bash):"
    echo "  echo 'export PATH=\"$bin:\$PATH\"' >> ~/.bashrc"
    echo "and open a new terminal (man morvane then finds the manual pages too); until then"
    echo "start $bin/morvane by its path."
    ;;
esac
