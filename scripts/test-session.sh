#!/usr/bin/env bash
# Runs a command (the tests) in a desktop session of its own: a virtual X
# display (Xvfb) for the tests that grab and press keys, an EWMH window
# manager on it (Openbox) for the tests of the main window's own state
# (maximised, on top, hidden) as a desktop keeps it, a system tray on it
# (trayer) for the tests of the tray icon, a private session bus, and a
# Secret Service on it (GNOME Keyring, its keyring in a temporary folder) for
# the credential store's round trip. The command's exit status is this
# script's.
#   scripts/test-session.sh ctest --output-on-failure
# The tests' own windows stay on the offscreen platform (the test main picks
# it unless QT_QPA_PLATFORM is set); tests that want the display or the tray
# put theirs on the xcb platform.
#
# Everything the session starts is ended when the command ends and when this
# script is ended (SIGTERM, SIGINT or SIGHUP sent to its own process, as
# `timeout` and CI runners do): the command and every helper run in process
# groups of their own, each group is sent SIGTERM, given
# LUMORA_TEST_SESSION_STOP_SECONDS (10) to end and then SIGKILL, and the
# session's folder is removed. Each helper has LUMORA_TEST_SESSION_START_SECONDS
# (60) to come up. Killed outright (SIGKILL, also with its whole process
# group), the script runs nothing more, so a watcher does the same in its
# place: a process in a session of its own that the system sends SIGTERM
# when the script is gone (as it does to the helpers and the command
# themselves), which then ends the command's whole group and every helper's
# and removes the folder. A SIGINT that whoever started the script ignores
# (a shell without job control starts `script &` so) is set back to its
# default first, so SIGINT ends the session however it was started; a
# SIGTERM or SIGHUP ignored on purpose (nohup) stays ignored. The command's
# TMPDIR is a folder inside the session's, so what its tests write there
# goes with the session too.
set -euo pipefail

# Bash can neither trap nor reset a signal that was ignored when it started:
# the script then runs itself again, in the same process, with SIGINT at its
# default. (The mark is dropped at once, so a session started inside this
# one checks for itself.)
sigint_ignored() {
  local line
  while read -r line; do
    case "$line" in
    SigIgn:*) (((16#${line##*[[:space:]]} & 2) != 0)) && return 0 || return 1 ;;
    esac
  done </proc/$$/status
  return 1
}
if [ -z "${LUMORA_TEST_SESSION_SIGINT_RESET:-}" ] && [ -z "${LUMORA_TEST_SESSION_WATCHED:-}" ] && sigint_ignored; then
  LUMORA_TEST_SESSION_SIGINT_RESET=1 exec env --default-signal=INT bash "${BASH_SOURCE[0]}" "$@"
fi
unset LUMORA_TEST_SESSION_SIGINT_RESET

if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

start_seconds="${LUMORA_TEST_SESSION_START_SECONDS:-60}"
stop_seconds="${LUMORA_TEST_SESSION_STOP_SECONDS:-10}"

for tool in Xvfb openbox dbus-daemon dbus-send gnome-keyring-daemon trayer python3 setsid setpriv; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-session: $tool is missing (scripts/install-deps.sh installs it)." >&2
    exit 1
  fi
done

# Microseconds on the wall clock, without starting a process.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# True while a process of the group runs (a zombie has ended), or the
# group's leader does before it has made the group: a helper or the command
# is a child that makes its group (setsid) only once it gets to run. Reads
# /proc with builtins only, so a poll costs no process.
group_runs() {
  local group="$1" stat line state pgrp
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    line="${line##*) }"
    read -r state _ pgrp _ <<<"$line"
    if { [ "$pgrp" = "$group" ] || [ "$stat" = "/proc/$group/stat" ]; } && [ "$state" != Z ] && [ "$state" != X ]; then
      return 0
    fi
  done
  return 1
}

# Sends the signal to the group, or to its leader when it has not made the
# group yet.
signal_group() {
  kill -"$1" -- "-$2" 2>/dev/null || kill -"$1" "$2" 2>/dev/null || true
}

# Waits until no process of the groups runs, at most $1 seconds. Prints the
# groups still running.
wait_for_groups() {
  local deadline=$(($(now_us) + $1 * 1000000)) group running
  shift
  while :; do
    running=()
    for group in "$@"; do
      group_runs "$group" && running+=("$group")
    done
    if [ ${#running[@]} -eq 0 ] || (($(now_us) > deadline)); then
      echo "${running[*]}"
      return 0
    fi
    sleep 0.05
  done
}

# SIGTERM to each group, SIGKILL to what is left after the stop deadline.
stop_groups() {
  local group left
  [ $# -gt 0 ] || return 0
  for group in "$@"; do
    signal_group TERM "$group"
  done
  left="$(wait_for_groups "$stop_seconds" "$@")"
  [ -n "$left" ] || return 0
  for group in $left; do
    echo "test-session: process group $group did not end on SIGTERM within ${stop_seconds} s; killing it." >&2
    signal_group KILL "$group"
  done
  left="$(wait_for_groups 5 $left)"
  if [ -n "$left" ]; then
    echo "test-session: process group $left did not end on SIGKILL." >&2
  fi
}

# The watcher (this script run again, by the session it watches). It waits
# for SIGTERM, which the system sends when the script has ended however it
# ended; the script ends it first when it cleans up itself. Then it does what
# the script's clean-up does, for the groups the script wrote into the
# session's folder.
if [ -n "${LUMORA_TEST_SESSION_WATCHED:-}" ]; then
  watched="$LUMORA_TEST_SESSION_WATCHED"
  script_pid="$LUMORA_TEST_SESSION_SCRIPT"
  script_gone=0
  trap 'script_gone=1' TERM
  trap '' INT HUP
  sleep infinity </dev/null >/dev/null 2>&1 &
  sleeper=$!
  : >"$watched/watching"
  # The death signal may have come before the trap was set: then the script
  # is no longer this process's parent.
  parent_is_script() {
    local line
    { read -r line </proc/$$/stat; } 2>/dev/null || return 1
    line="${line##*) }"
    read -r _ ppid _ <<<"$line"
    [ "$ppid" = "$script_pid" ]
  }
  while [ "$script_gone" = 0 ] && parent_is_script; do
    wait "$sleeper" 2>/dev/null || true
  done
  trap '' TERM
  kill -KILL "$sleeper" 2>/dev/null || true
  # The command first, as the script's own clean-up does.
  groups=()
  [ -s "$watched/command-group" ] && mapfile -t groups <"$watched/command-group"
  stop_groups "${groups[@]}"
  groups=()
  [ -s "$watched/helper-groups" ] && mapfile -t groups <"$watched/helper-groups"
  stop_groups "${groups[@]}"
  rm -rf "$watched"
  exit 0
fi

# Short names ("lts": Lumora test session): the command's temporary folder
# is inside, and a socket's path (a test's, or a session's own when a test
# starts one) holds at most 107 bytes.
session="$(mktemp -d "${TMPDIR:-/tmp}/lts.XXXXXX")"
# The process groups of the helpers, in start order, and of the command.
helpers=()
command_group=""
command_starting=0
watcher=""

# Records a helper's group, here and for the watcher.
add_helper() {
  helpers+=("$1")
  echo "$1" >>"$session/helper-groups"
}

end_session() {
  # A second signal must not cut the clean-up short; it has its own deadlines.
  trap '' INT TERM HUP
  # The clean-up is this script's now: the watcher (its whole group, so
  # also what it waits on) goes first.
  # (Quiet: bash reports a job that a signal ended.)
  if [ -n "$watcher" ]; then
    { signal_group KILL "$watcher" && wait "$watcher"; } 2>/dev/null || true
  fi
  if [ "$command_starting" = 1 ] && [ -z "$command_group" ]; then
    command_group="$!"
  fi
  # The command first, while what it runs on is still there.
  if [ -n "$command_group" ]; then
    stop_groups "$command_group"
  fi
  stop_groups "${helpers[@]}"
  rm -rf "$session"
}
trap end_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The watcher: in a session of its own, so a signal to the script's group
# does not reach it, and sent SIGTERM when the script is gone.
LUMORA_TEST_SESSION_WATCHED="$session" LUMORA_TEST_SESSION_SCRIPT="$$" \
  setsid setpriv --pdeathsig TERM -- bash "${BASH_SOURCE[0]}" watcher </dev/null >/dev/null 2>&1 &
watcher=$!

# Waits until the check passes, at most the start deadline, else stops with
# the reason. Stops at once when the helper (its group) has ended.
wait_for() {
  local what="$1" group="$2" deadline=$(($(now_us) + start_seconds * 1000000))
  shift 2
  until "$@"; do
    if ! group_runs "$group"; then
      echo "test-session: $what ended before it was ready." >&2
      [ -s "$session/log" ] && tail -5 "$session/log" >&2
      exit 1
    fi
    if (($(now_us) > deadline)); then
      echo "test-session: $what did not start within ${start_seconds} s." >&2
      [ -s "$session/log" ] && tail -5 "$session/log" >&2
      exit 1
    fi
    sleep 0.1
  done
}

wait_for "the session's watcher" "$watcher" test -e "$session/watching"

# Every helper runs in a session (so a process group) of its own, which also
# holds whatever it starts (a bus service it activates), and gets no input.
# It is sent SIGTERM when the script is gone, even when no trap could run
# (SIGKILL).
# (Run in the background, it becomes the helper: $! is the helper's own id.)
helper() { exec setsid setpriv --pdeathsig TERM -- "$@"; }

# The display: Xvfb picks a free display number itself and writes it once it
# takes clients, so parallel sessions on one machine never race for a number.
helper Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/display" >>"$session/log" 2>&1 </dev/null &
add_helper "$!"
wait_for "the X server (Xvfb)" "$!" test -s "$session/display"
export DISPLAY=":$(head -1 "$session/display")"
unset WAYLAND_DISPLAY XAUTHORITY

# The window manager, as on a desktop: it frames, maximises, stacks and
# hides the tests' windows that show on the display, and keeps their
# _NET_WM_STATE. Its configuration is the system's (a folder of its own is
# its user configuration, so none of the user's is read).
mkdir -m 700 "$session/window-manager"
XDG_CONFIG_HOME="$session/window-manager" XDG_CACHE_HOME="$session/window-manager" \
  XDG_DATA_HOME="$session/window-manager" \
  helper openbox --sm-disable </dev/null >>"$session/log" 2>&1 &
add_helper "$!"
window_manager_up() {
  timeout 5 python3 "$(dirname "${BASH_SOURCE[0]}")/x-window-manager-ready.py"
}
wait_for "the window manager (openbox)" "$!" window_manager_up

helper dbus-daemon --session --nofork --print-address=3 3>"$session/bus" >>"$session/log" 2>&1 </dev/null &
add_helper "$!"
wait_for "the session bus (dbus-daemon)" "$!" test -s "$session/bus"
DBUS_SESSION_BUS_ADDRESS="$(head -1 "$session/bus")"
export DBUS_SESSION_BUS_ADDRESS

# The Secret Service, its login keyring made in the session's folder and
# unlocked with the password read from its input (with an empty one the
# keyring would ask for a password through a prompt, which has no desktop
# to show on, and the first write would wait for ever).
mkdir -m 700 "$session/runtime" "$session/data"
(umask 077 && printf 'lumora-test-session' >"$session/keyring-password")
XDG_RUNTIME_DIR="$session/runtime" XDG_DATA_HOME="$session/data" \
  helper gnome-keyring-daemon --foreground --unlock --components=secrets \
  <"$session/keyring-password" >/dev/null 2>>"$session/log" &
add_helper "$!"
secret_service_up() {
  timeout 5 dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
wait_for "the Secret Service (gnome-keyring-daemon)" "$!" secret_service_up

# The system tray (an XEmbed tray, as on a desktop with a panel): a tray
# icon shows once a window owns the display's tray selection. Started on the
# session bus, so nothing of it starts a bus of its own; without the
# accessibility bridge, so the accessibility bus sees only the tests.
NO_AT_BRIDGE=1 helper trayer --edge bottom --align right --widthtype request --height 24 \
  </dev/null >>"$session/log" 2>&1 &
add_helper "$!"
tray_up() {
  timeout 5 python3 "$(dirname "${BASH_SOURCE[0]}")/x-selection-owned.py" _NET_SYSTEM_TRAY_S0
}
wait_for "the system tray (trayer)" "$!" tray_up

# The command's temporary files go into the session's folder, so whatever
# its tests leave there (a test binary killed by a signal, or by a runner's
# timeout, removes nothing of its own) goes with the session however it
# ends. Others may pass through both folders, as through the system's
# temporary folder, but not list them: a test that runs a child as another
# user opens its own folder inside to it.
chmod 711 "$session"
mkdir -m 711 "$session/t"
export TMPDIR="$session/t"

# The command runs in the background in a session of its own, and the
# script waits on it: a signal to the script is handled at once (bash holds
# a trap until a foreground command ends), and the command's whole group is
# ended with the session. Its input stays the script's; SIGINT and SIGQUIT
# keep their default handling (bash ignores them in background commands).
# Like a helper, it is sent SIGTERM when the script is gone.
status=0
command_starting=1
env --default-signal=INT,QUIT setsid setpriv --pdeathsig TERM -- "$@" <&0 &
command_group=$!
echo "$command_group" >"$session/command-group"
wait "$command_group" || status=$?
exit "$status"
