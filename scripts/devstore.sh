# Sourced by the scripts that run gantrix against the local store emulator:
#   . scripts/devstore.sh
#   start_devstore DEVSTORE_BINARY DIR [emulator options...]
# starts the emulator on a free loopback port, its output in DIR, and sets
# store_pid and store_url (http://127.0.0.1:PORT, read from its first line);
# it exits the script when the emulator does not come up. stop_devstore, for
# the caller's EXIT trap, ends it.

store_pid=
store_url=

start_devstore() {
  local binary=$1 dir=$2
  shift 2
  "$binary" --port 0 "$@" >"$dir/devstore.out" 2>"$dir/devstore.err" &
  store_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^listening on ' "$dir/devstore.out" 2>/dev/null && break
    sleep 0.05
  done
  store_url=$(sed -n 's/^listening on \(http:\/\/[^ ]*\).*/\1/p' "$dir/devstore.out" | head -n 1)
  if [ -z "$store_url" ]; then
    echo "the emulator did not start:" >&2
    cat "$dir/devstore.out" "$dir/devstore.err" >&2
    exit 1
  fi
}

stop_devstore() {
  if [ -n "$store_pid" ]; then
    kill "$store_pid" 2>/dev/null || true
    wait "$store_pid" 2>/dev/null || true
    store_pid=
  fi
}
