#!/usr/bin/env bash
# Runs scripts/test-session.sh as CI and `timeout` do and checks that it ends
# everything it started, within bounds:
#   test_session_test.sh signal TERM|INT|HUP|KILL   the signal sent to the script's own process
#   test_session_test.sh signal KILL group     the signal sent to the script's own process group
#   test_session_test.sh signal INT ignored    SIGINT, to a script started with SIGINT ignored (as a
#                                              shell without job control starts `script &`)
#   test_session_test.sh exit [slow]           the command ends by itself, leaving a child behind
#                                              (slow: every helper and the command come to run only
#                                              a moment after they were started)
#   test_session_test.sh display-never-ready   an Xvfb that never takes clients and ignores SIGTERM
#   test_session_test.sh display-ends          an Xvfb that ends at once
#   test_session_test.sh test-binary killed|interrupted <test binary>
#                                              a test binary of the command, mid-run, is killed
#                                              (SIGKILL, as CTest's timeout ends a test) or the
#                                              session is interrupted (SIGINT); what it wrote into
#                                              its temporary folder is gone with the session
# Everything is written into a temporary folder of its own.
set -euo pipefail

script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/test-session.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/test-session-test.XXXXXX")"
mkdir "$work/tmp" "$work/bin"
# The session folder goes here, so the test sees whether it is removed.
export TMPDIR="$work/tmp"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cleanup() {
  # What a failed case left running: each recorded process by its id.
  local entry
  if [ -s "$work/processes" ]; then
    while read -r entry; do
      process_runs "$entry" && kill -KILL "${entry%%:*}" 2>/dev/null
    done <"$work/processes"
  fi
  rm -rf "$work"
  return 0
}
trap cleanup EXIT

now_ms() { local us="${EPOCHREALTIME//[!0-9]/}"; echo $((us / 1000)); }

# "pid:start time" of a process, so a reused id is not taken for it.
process_entry() {
  local pid="$1" line
  { read -r line <"/proc/$pid/stat"; } 2>/dev/null || return 1
  line="${line##*) }"
  # Field 22 of stat is the start time, the 20th after the name.
  set -- $line
  echo "$pid:${20}"
}

# True while the process of the entry runs (a zombie has ended).
process_runs() {
  local pid="${1%%:*}" start="${1##*:}" line
  { read -r line <"/proc/$pid/stat"; } 2>/dev/null || return 1
  line="${line##*) }"
  set -- $line
  [ "$1" != Z ] && [ "$1" != X ] && [ "${20}" = "$start" ]
}

comm_of() { cat "/proc/$1/comm" 2>/dev/null || true; }

# Every process of the session: the script's children (the command and the
# helpers) and every process in their process groups, except this test's own
# group (a child left in it is a fault of its own). Writes "pid:start" per
# line to $work/processes and the names to $work/names.
record_session_processes() {
  local session_pid="$1" stat line state ppid pgrp pid groups=" " own
  : >"$work/processes"
  : >"$work/names"
  read -r line </proc/$$/stat
  line="${line##*) }"
  read -r _ _ own _ <<<"$line"
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    line="${line##*) }"
    read -r state ppid pgrp _ <<<"$line"
    [ "$ppid" = "$session_pid" ] || continue
    if [ "$pgrp" = "$own" ]; then
      fail "$(comm_of "${stat//[!0-9]/}") runs in the process group of the script's caller"
    else
      groups+="$pgrp "
    fi
  done
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    line="${line##*) }"
    read -r state ppid pgrp _ <<<"$line"
    case "$groups" in *" $pgrp "*) ;; *) continue ;; esac
    pid="${stat#/proc/}"
    pid="${pid%/stat}"
    process_entry "$pid" >>"$work/processes" || continue
    comm_of "$pid" >>"$work/names"
  done
}

# Waits until the file exists, at most $2 ms.
wait_for_file() {
  local deadline=$(($(now_ms) + $2))
  until [ -e "$1" ]; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
  return 0
}

# Waits until the process ends, at most $2 ms.
wait_for_end() {
  local deadline=$(($(now_ms) + $2))
  while kill -0 "$1" 2>/dev/null; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
  return 0
}

expect_session_gone() {
  local entry left=""
  while read -r entry; do
    process_runs "$entry" && left+=" ${entry%%:*}($(comm_of "${entry%%:*}"))"
  done <"$work/processes"
  [ -z "$left" ] || fail "still running after the session ended:$left"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "left behind in TMPDIR: $(ls -A "$TMPDIR")"
}

expect_helpers_recorded() {
  local name
  for name in Xvfb openbox dbus-daemon gnome-keyring-d trayer "$@"; do
    grep -qx "$name" "$work/names" || fail "no $name among the session's processes: $(tr '\n' ' ' <"$work/names")"
  done
}

# The command: a child of its own, then it tells it is running and waits.
# It checks that the display's tray selection is owned and that a window
# manager runs there while it runs.
tray_check="$(dirname "$script")/x-selection-owned.py"
window_manager_check="$(dirname "$script")/x-window-manager-ready.py"

# $2 "group": the script runs in a process group of its own (as a CI job
# does) and the signal goes to that whole group. $2 "ignored": the script
# starts with SIGINT and SIGQUIT ignored, as a shell without job control
# starts a background command; the signal still goes to its own process.
case_signal() {
  local signal="$1" target="${2:-process}" expected
  expected=$((128 + $(kill -l "$signal")))
  local leader=()
  [ "$target" = group ] && leader=(setsid)
  # SIGINT keeps its default in the script, as under a shell or `timeout`
  # (bash would ignore it in a background command), unless the case is
  # about a script started with it ignored.
  local start=(env --default-signal=INT,QUIT)
  [ "$target" = ignored ] && start=(env --ignore-signal=INT,QUIT)
  "${start[@]}" "${leader[@]}" bash "$script" bash -c '
    sleep 300 &
    python3 "$1" _NET_SYSTEM_TRAY_S0 && echo owned >"$2.tray"
    python3 "$3" && echo running >"$2.window-manager"
    echo ready >"$2"
    wait' command "$tray_check" "$work/ready" "$window_manager_check" </dev/null >"$work/out" 2>&1 &
  local session_pid=$!
  if ! wait_for_file "$work/ready" 60000; then
    fail "the command did not start: $(cat "$work/out")"
    return
  fi
  [ -e "$work/ready.tray" ] || fail "no window owns the display's tray selection while the command runs"
  [ -e "$work/ready.window-manager" ] || fail "no window manager runs on the display while the command runs"
  record_session_processes "$session_pid"
  expect_helpers_recorded bash sleep

  if [ "$target" = group ]; then
    kill -"$signal" -- "-$session_pid"
  else
    kill -"$signal" "$session_pid"
  fi
  local sent_at status=0
  sent_at=$(now_ms)
  if ! wait_for_end "$session_pid" 20000; then
    fail "the script still runs 20 s after SIG$signal"
    kill -KILL "$session_pid" 2>/dev/null || true
  fi
  # (Quiet: bash reports a job that a signal ended.)
  { wait "$session_pid"; } 2>/dev/null || status=$?
  [ "$status" = "$expected" ] || fail "exit status $status after SIG$signal, not $expected: $(cat "$work/out")"
  # Killed outright, no trap of the script runs: its watcher ends the
  # command's whole group (its child too) and the helpers, and removes the
  # folder, a moment later.
  [ "$signal" != KILL ] || wait_for_session_gone 20000
  echo "SIG$signal: the session ended in $(($(now_ms) - sent_at)) ms"
  expect_session_gone
}

# Waits until no recorded process runs and the session folder is gone, at
# most $1 ms.
wait_for_session_gone() {
  local deadline=$(($(now_ms) + $1)) entry running
  while (($(now_ms) < deadline)); do
    running=0
    while read -r entry; do
      process_runs "$entry" && running=1 && break
    done <"$work/processes"
    [ "$running" = 0 ] && [ -z "$(ls -A "$TMPDIR")" ] && return 0
    sleep 0.05
  done
}

# $1 "slow": the watcher, each helper and the command make their process
# group only once they get to run, which on a busy machine comes a while
# after they were started (a stand-in setsid on PATH waits first); the
# session still comes up.
case_exit() {
  local status=0 path="$PATH"
  if [ "${1:-}" = slow ]; then
    printf '#!/bin/sh\nsleep 0.3\nexec %s "$@"\n' "$(command -v setsid)" >"$work/bin/setsid"
    chmod +x "$work/bin/setsid"
    path="$work/bin:$PATH"
  fi
  PATH="$path" bash "$script" bash -c '
    sleep 300 &
    echo ready >"$1"
    until [ -e "$1.go" ]; do sleep 0.05; done
    exit 7' command "$work/ready" </dev/null >"$work/out" 2>&1 &
  local session_pid=$!
  if ! wait_for_file "$work/ready" 60000; then
    fail "the command did not start: $(cat "$work/out")"
    return
  fi
  record_session_processes "$session_pid"
  expect_helpers_recorded sleep
  touch "$work/ready.go"
  if ! wait_for_end "$session_pid" 20000; then
    fail "the script still runs 20 s after its command ended"
    kill -KILL "$session_pid" 2>/dev/null || true
  fi
  wait "$session_pid" || status=$?
  [ "$status" = 7 ] || fail "exit status $status, not the command's 7: $(cat "$work/out")"
  expect_session_gone
}

# A stand-in Xvfb on PATH; $1 is its body.
fake_xvfb() {
  printf '#!/bin/sh\necho "$$:$(cut -d" " -f22 /proc/$$/stat)" >>"%s"\n%s\n' "$work/processes" "$1" >"$work/bin/Xvfb"
  chmod +x "$work/bin/Xvfb"
}

# Starts the session over the stand-in; expects exit status 1 with the
# message, within the bound, and nothing left.
expect_display_failure() {
  local message="$1" bound_ms="$2" started status=0
  : >"$work/processes"
  started=$(now_ms)
  PATH="$work/bin:$PATH" LUMORA_TEST_SESSION_START_SECONDS=1 LUMORA_TEST_SESSION_STOP_SECONDS=1 \
    timeout -k 5 60 bash "$script" true </dev/null >"$work/out" 2>&1 || status=$?
  local elapsed=$(($(now_ms) - started))
  echo "the session gave up in $elapsed ms"
  [ "$status" = 1 ] || fail "exit status $status, not 1: $(cat "$work/out")"
  grep -qF "$message" "$work/out" || fail "no \"$message\" in: $(cat "$work/out")"
  ((elapsed < bound_ms)) || fail "gave up after $elapsed ms, not within $bound_ms ms"
  [ -s "$work/processes" ] || fail "the stand-in Xvfb never ran: $(cat "$work/out")"
  expect_session_gone
}

case_display_never_ready() {
  # Ignores SIGTERM (the disposition outlives exec) and never writes the
  # display number.
  fake_xvfb "trap '' TERM
exec sleep 300"
  # One second to start, one to stop, then SIGKILL.
  expect_display_failure "the X server (Xvfb) did not start" 15000
}

case_display_ends() {
  fake_xvfb 'echo "no screens found" >&2
exit 1'
  expect_display_failure "the X server (Xvfb) ended before it was ready" 15000
  grep -qF "no screens found" "$work/out" || fail "the server's own words are not shown: $(cat "$work/out")"
}

# A test binary that runs for ever (one quick case, repeated) in the
# session's command, as CTest runs it. Once it has made its run folder, the
# binary is killed outright and the command goes on to its end ("killed"),
# or the session is sent SIGINT ("interrupted"), which ends the binary with
# SIGTERM: neither lets the binary remove its folder itself.
case_test_binary() {
  local how="$1" binary="$2" status=0 expected=0 name folder="" deadline
  name="$(basename "$binary")"
  bash "$script" bash -c '
    "$1" --gtest_filter="$2" --gtest_repeat=-1 >/dev/null 2>&1 &
    echo "$!" >"$3.part" && mv "$3.part" "$3"
    wait "$!"
    echo "after the binary" >"$3.after"' command "$binary" 'DesktopEntryExec.*' "$work/binary" \
    </dev/null >"$work/out" 2>&1 &
  local session_pid=$!
  if ! wait_for_file "$work/binary" 60000; then
    fail "the command did not start: $(cat "$work/out")"
    return
  fi
  deadline=$(($(now_ms) + 60000))
  while [ -z "$folder" ] && (($(now_ms) < deadline)); do
    folder="$(find "$TMPDIR" -maxdepth 3 -type d -name "$name-*" -print -quit 2>/dev/null)"
    [ -n "$folder" ] || sleep 0.05
  done
  if [ -z "$folder" ]; then
    fail "the test binary made no run folder in $TMPDIR: $(cat "$work/out")"
    kill -TERM "$session_pid" 2>/dev/null || true
    return
  fi
  record_session_processes "$session_pid"
  if [ "$how" = killed ]; then
    kill -KILL "$(cat "$work/binary")"
  else
    kill -INT "$session_pid"
    expected=130
  fi
  if ! wait_for_end "$session_pid" 20000; then
    fail "the script still runs 20 s after the test binary was $how"
    kill -KILL "$session_pid" 2>/dev/null || true
  fi
  { wait "$session_pid"; } 2>/dev/null || status=$?
  [ "$status" = "$expected" ] || fail "exit status $status, not $expected: $(cat "$work/out")"
  if [ "$how" = killed ] && [ ! -e "$work/binary.after" ]; then
    fail "the command did not go on after its test binary was killed"
  fi
  expect_session_gone
}

case "${1:-}" in
signal) case_signal "$2" "${3:-process}" ;;
test-binary) case_test_binary "$2" "$3" ;;
exit) case_exit "${2:-}" ;;
display-never-ready) case_display_never_ready ;;
display-ends) case_display_ends ;;
*)
  echo "usage: $0 signal TERM|INT|HUP|KILL [group|ignored] | exit [slow] | display-never-ready | display-ends |" \
    "test-binary killed|interrupted <test binary>" >&2
  exit 2
  ;;
esac

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "passed"
