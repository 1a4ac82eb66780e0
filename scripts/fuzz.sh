#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/, apart from the gcc
# build) and runs each for FUZZ_SECONDS (20 unless set) on a scratch copy of
# its committed corpus in fuzz/corpus, so the corpus grows only by hand.
# A crash, a leak or a hang fails the run, its input kept in build-fuzz/findings.
# Give target names to run only those.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
seconds=${FUZZ_SECONDS:-20}
"$repo/scripts/setup.sh"
CXX=clang++ cmake -S "$repo" -B "$build_dir" -G Ninja -DMORVANE_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for corpus in "$repo"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi
mkdir -p "$build_dir/findings"
failed=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d)
  cp -r "$repo/fuzz/corpus/$target/." "$scratch/"
  log="$build_dir/findings/$target.log"
  if "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/findings/$target-" "$scratch" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$log")"
  else
    echo "fuzz_$target FAILED:" >&2
    tail -40 "$log" >&2
    failed=1
  fi
  rm -rf "$scratch"
done
exit $failed
