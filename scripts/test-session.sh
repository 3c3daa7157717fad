#!/usr/bin/env bash
# Runs a command (the tests) in a desktop session of its own: a virtual X
# display (Xvfb) for the tests that grab and press keys, a private session
# bus, and a Secret Service on it (GNOME Keyring, its keyring in a temporary
# folder) for the credential store's round trip. Everything it starts is ended
# when the command ends; the command's exit status is this script's.
#   scripts/test-session.sh ctest --output-on-failure
# The tests' own windows stay on the offscreen platform (the test main picks
# it unless QT_QPA_PLATFORM is set).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

session="$(mktemp -d "${TMPDIR:-/tmp}/lumora-test-session.XXXXXX")"
pids=()
end_session() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$session"
}
trap end_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits (at most 60 s) until the check passes, else stops with the reason.
wait_for() {
  local what="$1" deadline=$((SECONDS + 60))
  shift
  until "$@"; do
    if ((SECONDS > deadline)); then
      echo "test-session: $what did not start." >&2
      [ -s "$session/log" ] && tail -5 "$session/log" >&2
      exit 1
    fi
    sleep 0.1
  done
}

for tool in Xvfb dbus-daemon dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-session: $tool is missing (scripts/install-deps.sh installs it)." >&2
    exit 1
  fi
done

# The display: Xvfb picks a free display number itself and writes it once it
# takes clients, so parallel sessions on one machine never race for a number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" 2>>"$session/log" </dev/null &
pids+=($!)
wait_for "the X server (Xvfb)" test -s "$session/display"
export DISPLAY=":$(head -1 "$session/display")"
unset WAYLAND_DISPLAY XAUTHORITY

dbus-daemon --session --nofork --print-address=3 3>"$session/bus" 2>>"$session/log" </dev/null &
pids+=($!)
wait_for "the session bus (dbus-daemon)" test -s "$session/bus"
DBUS_SESSION_BUS_ADDRESS="$(head -1 "$session/bus")"
export DBUS_SESSION_BUS_ADDRESS

# The Secret Service, its login keyring made in the session's folder and
# unlocked with the password read from its input (with an empty one the
# keyring would ask for a password through a prompt, which has no desktop
# to show on, and the first write would wait for ever).
mkdir -m 700 "$session/runtime" "$session/data"
printf 'lumora-test-session' | XDG_RUNTIME_DIR="$session/runtime" XDG_DATA_HOME="$session/data" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>>"$session/log" &
pids+=($!)
secret_service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
wait_for "the Secret Service (gnome-keyring-daemon)" secret_service_up

# Not exec: the session is ended after the command.
status=0
"$@" || status=$?
exit "$status"
