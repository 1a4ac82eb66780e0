# shellcheck shell=bash
# Sourced by the whole-process timing scripts. Times are in microseconds,
# each command's output thrown away; a median of $runs runs, since a busy
# machine disturbs a median less than it favours a lucky fastest run.

# One run of the command given.
run_time() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median_of() {
  sort -n | awk '{ t[NR] = $1 }
    END { print (NR % 2 ? t[(NR + 1) / 2] : int((t[NR / 2] + t[NR / 2 + 1]) / 2)) }'
}

# The median of $runs runs of the command given.
median() {
  local times=()
  for _ in $(seq 1 "$runs"); do times+=("$(run_time "$@")"); done
  printf '%s\n' "${times[@]}" | median_of
}

# Two commands timed in turns, a run of each per round, so that both meet
# the same load when the machine's load changes during the measurement:
# "median_a median_b". Usage: paired_medians "command a" "command b" (each
# a string, run by eval).
paired_medians() {
  local a=() b=()
  for _ in $(seq 1 "$runs"); do
    a+=("$(run_time eval "$1")")
    b+=("$(run_time eval "$2")")
  done
  echo "$(printf '%s\n' "${a[@]}" | median_of) $(printf '%s\n' "${b[@]}" | median_of)"
}
