# What the end-to-end scripts share: a scratch directory, a tmux server of
# the script's own, and the few commands that drive the program in it.
# Source it after setting `session` (and `key_pause`, the seconds to wait after
# each key, when the screens need it); it sets `work`, `socket` and
# `failures`, and removes the server and the directory at exit.
work=$(mktemp -d)
socket="$work/tmux.sock"
failures=0
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tmx() { tmux -S "$socket" "$@"; }
screen_text() { tmx capture-pane -p -t "$session"; }

# Waits until the pane shows the text (up to about 10 s).
wait_for() {
  local text=$1
  for _ in $(seq 1 100); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "never saw: $text"
  screen_text
  return 1
}

keys() {
  tmx send-keys -t "$session" "$@"
  sleep "${key_pause:-0}"
}
typed() {
  tmx send-keys -t "$session" -l "$1"
  sleep "${key_pause:-0}"
}
