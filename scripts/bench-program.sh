#!/usr/bin/env bash
# Measures the whole program as a streamer runs it: the Release build on a
# virtual display (software rendering) with a fresh profile, signed in to
# the local product service (tests/support, docs/local-service.md), one
# platform (YouTube, through the service) feeding chat at set rates.
# First it starts the program a few times, each with a fresh profile, and
# prints the time from the launch until its window is on the display (and
# the CPU the program spent until then, and how many shared libraries it had
# mapped). Then, for each phase, it prints the program's CPU (user + system of
# the program and its child processes over the window, in % of one core), its
# memory at the end of the window (proportional set size: each shared page
# divided among the processes that map it, summed over the program and its
# helper processes; and the pages no other process maps), the bytes it
# uploaded to the moderation relay, and the machine's load (the one-minute
# average at the end of the window: other work on the machine slows the
# program down and raises its figures).
#
#   scripts/bench-program.sh
#
# Settings (environment): LUMORA_BENCH_STARTS (measured starts, 5),
# LUMORA_BENCH_SECONDS (window per phase, 30),
# LUMORA_BENCH_SETTLE (seconds each phase runs before its window, 5),
# LUMORA_BENCH_RATES (messages per second, "1 10 200"),
# LUMORA_BENCH_AI_RATES (the AI assistant settings page against the stream
# page, both with the summary on, at these rates, "10 200"; empty skips it),
# LUMORA_BENCH_BUILD_DIR (build-release), LUMORA_BENCH_BUILD_TYPE (Release),
# LUMORA_BENCH_SKIP_BUILD=1 (measure what is built), LUMORA_JOBS (2),
# LUMORA_BENCH_KEEP=1 (keep the profile and the logs),
# LUMORA_BENCH_STARTS_ONLY=1 (measure the starts, no phase),
# LUMORA_BENCH_SOAK_MINUTES (after the phases, chat at LUMORA_BENCH_SOAK_RATE
# messages a second (200) for that long, printing the main process's resident
# and proportional memory every LUMORA_BENCH_SOAK_EVERY minutes (5)),
# LUMORA_BENCH_SPEECH_BURST_SECONDS, LUMORA_BENCH_SPEECH_QUIET_SECONDS,
# LUMORA_BENCH_SPEECH_RATE, LUMORA_BENCH_SPEECH_WINDOW and
# LUMORA_BENCH_SPEECH_EVERY (the speech soak, last: speech on, chat at the
# rate (200) for the burst (600 s), then quiet (300 s); 0 s of burst skips
# it; see below),
# LUMORA_BENCH_EVENING=1 (an evening, last: LUMORA_BENCH_EVENING_OVERLAYS
# overlay widgets (3: chat, alerts, music queue) made on the Widgets screen
# with their pages open in a headless Chromium (on the cores
# LUMORA_BENCH_BROWSER_CORES, e.g. "6,7", when given), speech and a summary
# that the service refuses, the speech queue dialog open for a window, a
# burst, then LUMORA_BENCH_EVENING_QUIET seconds (180) of quiet; see below;
# the summary is then switched on from the start, so the other phases carry
# its refusals; LUMORA_BENCH_HEAPTRACK=1 records the main process's heap
# with heaptrack from before the burst to the end of the quiet),
# LUMORA_BENCH_PERF=1 (record a call-graph profile of the program in each
# phase with perf, LUMORA_BENCH_PERF_HZ samples a second (250); kept with
# the logs), LUMORA_BENCH_SHOTS=<folder> (a PNG of the display after each
# chat phase and with the speech queue dialog open), LUMORA_BENCH_PAINTS=1 (also print
# the kinds of widget painted most in each phase; counting them costs the
# program a few percent of its work, so its CPU figures read higher).
# Repaints per second are the frames the main window presented.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LUMORA_BENCH_BUILD_DIR:-$root/build-release}"
seconds="${LUMORA_BENCH_SECONDS:-30}"
settle="${LUMORA_BENCH_SETTLE:-5}"
rates="${LUMORA_BENCH_RATES:-1 10 200}"
# One generous limit for every wait on the program or a helper.
hang_limit=180

tools=(Xvfb xwininfo xdotool dbus-daemon dbus-send gnome-keyring-daemon curl python3)
[ "${LUMORA_BENCH_PERF:-0}" = 1 ] && tools+=(perf)
[ "${LUMORA_BENCH_HEAPTRACK:-0}" = 1 ] && tools+=(heaptrack gdb)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench-program: $tool is missing (scripts/install-deps.sh installs the packages)." >&2
    exit 1
  fi
done

if [ "${LUMORA_BENCH_SKIP_BUILD:-0}" != 1 ]; then
  LUMORA_BUILD_DIR="$build_dir" LUMORA_BUILD_TYPE="${LUMORA_BENCH_BUILD_TYPE:-Release}" \
    LUMORA_JOBS="${LUMORA_JOBS:-2}" "$root/scripts/build.sh" \
    --target lumora_desk lumora_local_service lumora_local_sign_in lumora_ui_click
fi
bin="$build_dir/bin"

work="$(mktemp -d)"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [ "${LUMORA_BENCH_KEEP:-0}" = 1 ]; then
    echo "bench-program: logs kept in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# Waits (up to the hang limit) until the command succeeds.
wait_for() {
  local what="$1"
  shift
  local deadline=$((SECONDS + hang_limit))
  until "$@"; do
    if ((SECONDS > deadline)); then
      echo "bench-program: gave up waiting for $what." >&2
      [ -f "$work/program.log" ] && tail -20 "$work/program.log" >&2
      exit 1
    fi
    sleep 0.2
  done
}

# A fresh profile in the folder given.
use_fresh_profile() {
  local folder
  for folder in home config data cache runtime tmp; do
    mkdir -p -m 700 "$1/$folder"
  done
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data"
  export XDG_CACHE_HOME="$1/cache" XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp"
}
use_fresh_profile "$work"
export BROWSER=true QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Speech plays in real time to no device (the media player falls back to
# SDL's dummy output where no sound server runs).
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XAUTHORITY SESSION_MANAGER

# The display, the session bus and its Secret Service.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>/dev/null &
pids+=($!)
wait_for "the session bus" test -s "$work/bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")"
printf 'lumora-bench' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
pids+=($!)
secret_service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
wait_for "the Secret Service" secret_service_up

# The local product service.
"$bin/lumora_local_service" >"$work/service.log" &
pids+=($!)
wait_for "the local service" test -s "$work/service.log"
api="$(head -1 "$work/service.log" | sed -n 's/^Lumora local service: //p')"
origin="${api%/api/v1}"
stat_of() {
  curl -sf "$origin/local-service/stats" | python3 -c "import json,sys; print(json.load(sys.stdin)['$1'])"
}
asked() { grep -q " $1 $2 " "$work/service.log"; }

# Start-up: the program launched signed out with a fresh profile, until its
# window (the sign-in screen, shown after its first frame) is viewable.
ticks_per_second="$(getconf CLK_TCK)"
starts="${LUMORA_BENCH_STARTS:-5}"
measure_start() {
  local run="$1" launched shown started_program pid
  (
    use_fresh_profile "$work/start-$run"
    launched="$(date +%s.%N)"
    LUMORA_LOCAL_SERVICE_URL="$api" "$bin/lumora_desk" >"$work/start-$run/program.log" 2>&1 &
    pid=$!
    local deadline=$((SECONDS + hang_limit))
    # The window is viewable once mapped (there is no window manager).
    until xwininfo -name "Lumora Desk" 2>/dev/null | grep -q "IsViewable"; do
      if ((SECONDS > deadline)) || ! kill -0 "$pid" 2>/dev/null; then
        echo "bench-program: start $run showed no window." >&2
        tail -20 "$work/start-$run/program.log" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
      fi
      sleep 0.01
    done
    shown="$(date +%s.%N)"
    # The program's own CPU (its threads; no helper process runs yet) and
    # the shared libraries it has mapped.
    cpu="$(sed 's/^.*) //' "/proc/$pid/stat" | awk -v hz="$ticks_per_second" '{print ($12 + $13) / hz}')"
    libraries="$(grep -o '/[^ ]*\.so[.0-9]*$' "/proc/$pid/maps" | sort -u | wc -l)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    python3 -c "import sys; print(f'{int(sys.argv[1]):>5} {float(sys.argv[3]) - float(sys.argv[2]):14.2f} {float(sys.argv[4]):10.2f} {int(sys.argv[5]):10} {sys.argv[6]:>8}')" \
      "$run" "$launched" "$shown" "$cpu" "$libraries" "$(cut -d' ' -f1 /proc/loadavg)"
  )
}
if ((starts > 0)); then
  printf '\n%-5s %14s %10s %10s %8s\n' "start" "window after s" "CPU s" "libraries" "load"
  for ((run = 1; run <= starts; run++)); do
    measure_start "$run"
  done
fi
if [ "${LUMORA_BENCH_STARTS_ONLY:-0}" = 1 ]; then
  echo
  echo "Machine load: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)."
  exit 0
fi

# The evening's summary: on from the start, a summary every 20 messages; the
# local service has no summaries, so it refuses every one.
if [ "${LUMORA_BENCH_EVENING:-0}" = 1 ]; then
  mkdir -p "$XDG_DATA_HOME/Lumora/Lumora Desk"
  printf '{"enabled": true, "triggerMode": "message_count", "messageThreshold": 20}\n' \
    >"$XDG_DATA_HOME/Lumora/Lumora Desk/ai_summary_preferences.json"
fi

# The program, signed out, with a sign-in waiting for its callback.
link="$("$bin/lumora_local_sign_in" "$origin")"
# The program writes its frames and paints to this file once a second.
paint_log="$work/paints.json"
LUMORA_LOCAL_SERVICE_URL="$api" LUMORA_PAINT_LOG="$paint_log" LUMORA_PAINT_LOG_WIDGETS="${LUMORA_BENCH_PAINTS:-0}" \
  "$bin/lumora_desk" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
wait_for "the program's release check" asked GET /api/v1/desktop/releases/latest
grep -q "Using the local product service" "$work/program.log" || {
  echo "bench-program: the program did not take the local service:" >&2
  cat "$work/program.log" >&2
  exit 1
}

# The program and every process below it.
program_tree() {
  local pending=("$program") pid
  while ((${#pending[@]})); do
    pid="${pending[0]}"
    pending=("${pending[@]:1}")
    echo "$pid"
    pending+=($(cat "/proc/$pid/task/"*/children 2>/dev/null || true))
  done
}
# "pid ticks" for each process of the tree (user + system).
tree_ticks() {
  local pid
  for pid in $(program_tree); do
    [ -r "/proc/$pid/stat" ] || continue
    # The fields after the command's closing parenthesis; utime and stime
    # are the 12th and 13th of them.
    sed 's/^.*) //' "/proc/$pid/stat" | awk -v pid="$pid" '{print pid, $12 + $13}'
  done
}
# "pss private" in KiB over the program's processes. A process's resident
# pages summed over processes count the libraries and the memory they share
# (Qt, the web engine's helpers) once for each of them: its proportional
# share does not.
tree_memory_kb() {
  local pid pss=0 private=0 line
  for pid in $(program_tree); do
    line="$(awk '/^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {q += $2} END {print p + 0, q + 0}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null || echo "0 0")"
    pss=$((pss + ${line% *}))
    private=$((private + ${line#* }))
  done
  echo "$pss $private"
}

printf '\n%-28s %9s %9s %12s %14s %10s %10s %6s\n' "phase (about $seconds s)" "CPU %" "PSS MiB" "private MiB" \
  "relay kbit/s" "chat/s" "frames/s" "load"
# "relayBytesUploaded chatMessagesSent time" of the service, read at once.
service_counters() {
  local answer
  answer="$(curl -sf "$origin/local-service/stats")"
  echo "$answer $(date +%s.%N)" |
    python3 -c "import json,sys; t=sys.stdin.read().rsplit(' ',1); s=json.loads(t[0]); print(s['relayBytesUploaded'], s['chatMessagesSent'], t[1].strip())"
}
# The paint log's totals with the time they were written: they grow over the
# time between two writes, which is not quite the measuring window.
paint_totals() {
  python3 - "$paint_log" <<'PY'
import json, os, sys
try:
    with open(sys.argv[1], "rb") as log:
        written = os.fstat(log.fileno()).st_mtime
        print(json.dumps({"written": written, "totals": json.loads(log.read())}))
except (OSError, ValueError):
    print("{}")
PY
}
measure() {
  local phase="$1" before after counters_before counters_after started ended
  # The steady state: what a phase's start sets going (a page's entrance, a
  # helper process warming up, the chat list filling) is not measured.
  sleep "$settle"
  before="$(tree_ticks)"
  counters_before="$(service_counters)"
  paints_before="$(paint_totals)"
  started="$(date +%s.%N)"
  if [ "${LUMORA_BENCH_PERF:-0}" = 1 ]; then
    perf record -q -F "${LUMORA_BENCH_PERF_HZ:-250}" --call-graph dwarf,16384 -p "$program" -o "$work/perf-${phase//[^a-z0-9]/_}.data" -- sleep "$seconds" 2>/dev/null
  else
    sleep "$seconds"
  fi
  ended="$(date +%s.%N)"
  after="$(tree_ticks)"
  counters_after="$(service_counters)"
  # The program rewrites its totals each second: wait for this second's.
  sleep 1.1
  paints_after="$(paint_totals)"
  python3 - "$phase" "$started" "$ended" "$ticks_per_second" "$(tree_memory_kb)" "$(cut -d' ' -f1 /proc/loadavg)" \
    $counters_before $counters_after "$before" "$after" "$paints_before" "$paints_after" \
    "${LUMORA_BENCH_PAINTS:-0}" <<'EOF'
import sys
phase, started, ended, hz = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
pss, private = (int(kb) for kb in sys.argv[5].split())
load = sys.argv[6]
# The service's counters, the CPU ticks, the paint totals and the paints
# switch, numbered as they were before the load was passed.
args = sys.argv[:6] + sys.argv[7:]
elapsed = max(0.001, ended - started)
# The service's counters over the time between their two readings.
counted = max(0.001, float(args[11]) - float(args[8]))
relay = int(args[9]) - int(args[6])
sent = int(args[10]) - int(args[7])
def table(text):
    return {line.split()[0]: int(line.split()[1]) for line in text.splitlines() if line.strip()}
before, after = table(args[12]), table(args[13])
# A process born during the window counts from zero.
ticks = sum(t - before.get(pid, 0) for pid, t in after.items())
cpu = 100.0 * ticks / hz / elapsed
import json
written_before, written_after = json.loads(args[14]), json.loads(args[15])
paints_before, paints_after = written_before.get("totals", {}), written_after.get("totals", {})
def grown(kind, name):
    return paints_after.get(kind, {}).get(name, 0) - paints_before.get(kind, {}).get(name, 0)
# Per second of the time between the two writes read: each reading is up to
# a second older than the moment it was taken.
painted = elapsed
if "written" in written_before and "written" in written_after:
    painted = max(0.001, written_after["written"] - written_before["written"])
frames = grown("frames", "Lumora Desk") / painted
print(f"{phase:<28} {cpu:9.1f} {pss / 1024:9.1f} {private / 1024:12.1f} {relay * 8 / 1000 / counted:14.1f} {sent / counted:10.1f} {frames:10.1f} {load:>6}")
import os
with open(os.environ["phase_cpu_log"], "a") as log:
    log.write(f"{phase}\t{cpu:.1f}\n")
if args[16] == "1":
    kinds = sorted(paints_after.get("paints", {}), key=lambda name: -grown("paints", name))
    for name in kinds[:12]:
        if grown("paints", name) > 0:
            print(f"    {name:<40} {grown('paints', name) / painted:8.1f} paints/s")
EOF
}

# With LUMORA_BENCH_SHOTS (a folder): what the display shows, as a PNG, at
# the end of the phases that show chat, to look at the real window.
shot() {
  [ -n "${LUMORA_BENCH_SHOTS:-}" ] || return 0
  mkdir -p "$LUMORA_BENCH_SHOTS"
  python3 "$root/scripts/x-screen-shot.py" "$LUMORA_BENCH_SHOTS/${1//[^a-z0-9]/_}.png" ||
    echo "bench-program: no screenshot of \"$1\"" >&2
}

# Each phase's CPU figure, "phase<TAB>CPU %" a line (the speech soak
# compares with the speech-off chat phase).
export phase_cpu_log="$work/phase-cpu.tsv"
: >"$phase_cpu_log"
measure "sign-in screen, idle"

"$bin/lumora_desk" "$link" >>"$work/second-launch.log" 2>&1
signed_in() { test "$(stat_of signIns)" = 1; }
wait_for "the sign-in" signed_in
wait_for "the home screen's relay" asked GET /api/v1/moderation/relay/commands
measure "home, idle"

# YouTube is linked and live on the service: "Connect all" on the home
# screen opens its chat stream.
"$bin/lumora_ui_click" --wait "$hang_limit" "Connect all"
chat_open() { test "$(stat_of openChatStreams)" -ge 1; }
wait_for "the YouTube chat stream" chat_open
for rate in $rates; do
  curl -sf -X POST -H 'Content-Type: application/json' -d "{\"perSecond\": $rate}" \
    "$origin/local-service/chat" >/dev/null
  measure "chat at $rate/s"
  shot "chat at $rate/s"
done

# The AI assistant settings page against the stream page, the summary on
# for both (its live state moves with every message it takes), at each rate
# of LUMORA_BENCH_AI_RATES ("10 200"); the summary is switched on and off
# again with the page's own switch, and the stream page shown after. The
# target: the page costs no more than the stream page at the same rate.
ai_rates="${LUMORA_BENCH_AI_RATES:-10 200}"
if [ -n "$ai_rates" ]; then
  chat_at() {
    curl -sf -X POST -H 'Content-Type: application/json' -d "{\"perSecond\": $1}" "$origin/local-service/chat" >/dev/null
  }
  "$bin/lumora_ui_click" --wait "$hang_limit" "Settings"
  "$bin/lumora_ui_click" --wait "$hang_limit" "AI assistant"
  "$bin/lumora_ui_click" --wait "$hang_limit" "AI co-host"
  "$bin/lumora_ui_click" --wait "$hang_limit" "Stream"
  for rate in $ai_rates; do
    chat_at "$rate"
    measure "stream, summary on, $rate/s"
  done
  "$bin/lumora_ui_click" --wait "$hang_limit" "Settings"
  "$bin/lumora_ui_click" --wait "$hang_limit" "AI assistant"
  for rate in $ai_rates; do
    chat_at "$rate"
    measure "AI assistant page, $rate/s"
    shot "AI assistant page, $rate/s"
  done
  chat_at 0
  "$bin/lumora_ui_click" --wait "$hang_limit" "AI co-host"
  "$bin/lumora_ui_click" --wait "$hang_limit" "Stream"
  python3 - "$phase_cpu_log" $ai_rates <<'PY'
import sys
phases = dict(line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if "\t" in line)
print()
for rate in sys.argv[2:]:
    page, stream = float(phases[f"AI assistant page, {rate}/s"]), float(phases[f"stream, summary on, {rate}/s"])
    verdict = "within" if page <= stream else "over"
    print(f"AI assistant page at {rate}/s: CPU {page:.1f} %, the stream page {stream:.1f} % (summary on for both): "
          f"{page - stream:+.1f} points, {verdict} the target (no more than the stream page).")
PY
fi

# A long run at one rate: does the program's own memory stay flat?
soak_minutes="${LUMORA_BENCH_SOAK_MINUTES:-0}"
if ((soak_minutes > 0)); then
  soak_rate="${LUMORA_BENCH_SOAK_RATE:-200}"
  soak_every="${LUMORA_BENCH_SOAK_EVERY:-5}"
  curl -sf -X POST -H 'Content-Type: application/json' -d "{\"perSecond\": $soak_rate}" \
    "$origin/local-service/chat" >/dev/null
  printf '\n%-8s %12s %12s %12s %14s %6s\n' "minute" "RSS MiB" "PSS MiB" "tree PSS MiB" "chat sent" "load"
  soak_started=$SECONDS
  for ((minute = 0; minute <= soak_minutes; minute += soak_every)); do
    while ((SECONDS - soak_started < minute * 60)); do sleep 1; done
    main_memory="$(awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r + 0, p + 0}' "/proc/$program/smaps_rollup")"
    awk -v minute="$minute" -v main="$main_memory" -v tree="$(tree_memory_kb)" -v chat="$(stat_of chatMessagesSent)" \
      -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        split(main, m, " "); split(tree, t, " ")
        printf "%-8s %12.1f %12.1f %12.1f %14s %6s\n", minute, m[1] / 1024, m[2] / 1024, t[1] / 1024, chat, load
      }'
  done
fi
curl -sf -X POST -H 'Content-Type: application/json' -d '{"perSecond": 0}' "$origin/local-service/chat" >/dev/null

# Speech soak: does speech cost only what it speaks, and does memory follow
# the work? Speech is switched on (its global shortcut), chat runs at
# LUMORA_BENCH_SPEECH_RATE messages a second (200) for
# LUMORA_BENCH_SPEECH_BURST_SECONDS (600), then stops for
# LUMORA_BENCH_SPEECH_QUIET_SECONDS (300); 0 seconds of burst skips it.
# CPU is read over windows of LUMORA_BENCH_SPEECH_WINDOW seconds (10); a
# line each LUMORA_BENCH_SPEECH_EVERY seconds (60) gives the mean and the
# highest window since the line before, the main process's and the whole
# tree's PSS, and the syntheses the service answered. "cold" is speech on
# before it first spoke (no media player loaded yet); "start" follows three
# spoken messages, the level before a burst of a program whose speech is in
# use. The targets: speech-on CPU during the burst within 10 points of the
# speech-off phase at the same rate, and the PSS after the quiet within 25 %
# of the PSS at the start.
speech_burst="${LUMORA_BENCH_SPEECH_BURST_SECONDS:-600}"
speech_quiet="${LUMORA_BENCH_SPEECH_QUIET_SECONDS:-300}"
speech_rate="${LUMORA_BENCH_SPEECH_RATE:-200}"
speech_window="${LUMORA_BENCH_SPEECH_WINDOW:-10}"
speech_every="${LUMORA_BENCH_SPEECH_EVERY:-60}"
if ((speech_burst > 0)); then
  # The program speaks through a sound device that plays in real time and
  # goes nowhere (SDL's dummy output, which the media player falls back to
  # on a machine without a sound server), set before the program started.
  xdotool key --clearmodifiers alt+m
  sleep "$settle"
  tree_total_ticks() { tree_ticks | awk '{t += $2} END {print t + 0}'; }
  main_pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$program/smaps_rollup"; }
  soak_log="$work/speech-soak.tsv"
  : >"$soak_log"
  # One window: "label elapsed cpu% mainPss treePss syntheses chatSent" into the log.
  speech_window_sample() {
    local label="$1" since="$2" before after started ended
    before="$(tree_total_ticks)"
    started="$(date +%s.%N)"
    sleep "$speech_window"
    after="$(tree_total_ticks)"
    ended="$(date +%s.%N)"
    local tree
    tree="$(tree_memory_kb)"
    python3 -c "import sys; b, a, s, e, hz = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]); print(f'{sys.argv[6]}\t{e - float(sys.argv[7]):.0f}\t{100.0 * (a - b) / hz / max(0.001, e - s):.1f}\t{sys.argv[8]}\t{sys.argv[9]}\t{sys.argv[10]}\t{sys.argv[11]}')" \
      "$before" "$after" "$started" "$ended" "$ticks_per_second" "$label" "$since" "$(main_pss_kb)" "${tree% *}" \
      "$(stat_of syntheses)" "$(stat_of chatMessagesSent)" >>"$soak_log"
  }
  # Windows until `seconds` have passed since `since`, a line each `every`.
  speech_stage() {
    local label="$1" seconds="$2" since="$3" next_line="$speech_every"
    while python3 -c "import sys,time; sys.exit(0 if time.time() - float(sys.argv[1]) + float(sys.argv[2]) <= float(sys.argv[3]) + 0.5 else 1)" \
      "$since" "$speech_window" "$seconds"; do
      speech_window_sample "$label" "$since"
      if (($(tail -1 "$soak_log" | cut -f2) >= next_line)); then
        speech_report_line "$label"
        next_line=$((next_line + speech_every))
      fi
    done
    speech_report_line "$label"
  }
  # The windows of `label` since its last line: mean and highest CPU, the last PSS.
  speech_report_line() {
    python3 - "$soak_log" "$1" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
label = sys.argv[2]
reported = [i for i, row in enumerate(rows) if row[0] == "reported:" + label]
start = reported[-1] + 1 if reported else 0
windows = [row for row in rows[start:] if row[0] == label]
if windows:
    cpus = [float(row[2]) for row in windows]
    last = windows[-1]
    print(f"{label:<8} {last[1]:>8} {sum(cpus) / len(cpus):10.1f} {max(cpus):12.1f} {int(last[3]) / 1024:14.1f} {int(last[4]) / 1024:14.1f} {last[5]:>10} {last[6]:>10}")
    with open(sys.argv[1], "a") as log:
        log.write(f"reported:{label}\n")
PY
  }
  printf '\n%-8s %8s %10s %12s %14s %14s %10s %10s\n' "speech" "second" "CPU %" "peak CPU %" "main PSS MiB" "tree PSS MiB" \
    "syntheses" "chat sent"
  # Speech on, nothing spoken yet: the media player is not loaded.
  speech_stage cold "$speech_window" "$(date +%s.%N)"
  # The level before the burst is that of a program whose speech has spoken:
  # a few messages are read aloud first.
  for word in one two three; do
    curl -sf -X POST -H 'Content-Type: application/json' -d "{\"text\": \"warming up $word\", \"author\": \"Warm\"}" \
      "$origin/local-service/chat/message" >/dev/null
  done
  warmed() { test "$(stat_of syntheses)" -ge 3; }
  wait_for "the first syntheses (speech switched on by Alt+M)" warmed
  sleep "$settle"
  speech_stage start "$speech_window" "$(date +%s.%N)"
  curl -sf -X POST -H 'Content-Type: application/json' -d "{\"perSecond\": $speech_rate}" \
    "$origin/local-service/chat" >/dev/null
  speech_stage burst "$speech_burst" "$(date +%s.%N)"
  curl -sf -X POST -H 'Content-Type: application/json' -d '{"perSecond": 0}' "$origin/local-service/chat" >/dev/null
  speech_stage quiet "$speech_quiet" "$(date +%s.%N)"
  python3 - "$soak_log" "$phase_cpu_log" "chat at $speech_rate/s" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip() and not line.startswith("reported:")]
def stage(name):
    return [row for row in rows if row[0] == name]
cold, start, burst, quiet = stage("cold"), stage("start"), stage("burst"), stage("quiet")
phases = dict(line.rstrip("\n").split("\t") for line in open(sys.argv[2]) if "\t" in line)
burst_cpu = sum(float(row[2]) for row in burst) / max(1, len(burst))
peak_cpu = max((float(row[2]) for row in burst), default=0.0)
print()
if sys.argv[3] in phases:
    off = float(phases[sys.argv[3]])
    verdict = "within" if burst_cpu - off <= 10 else "over"
    print(f"Speech on at the burst's rate: CPU {burst_cpu:.1f} % (highest window {peak_cpu:.1f} %), "
          f"speech off ({sys.argv[3]}): {off:.1f} %: {burst_cpu - off:+.1f} points, {verdict} the 10-point target.")
else:
    print(f"Speech on at the burst's rate: CPU {burst_cpu:.1f} % (highest window {peak_cpu:.1f} %); "
          f"no speech-off phase at that rate to compare with (LUMORA_BENCH_RATES).")
for column, name in ((3, "main process"), (4, "program tree")):
    first, last = int(start[-1][column]), int(quiet[-1][column]) if quiet else int(burst[-1][column])
    highest = max(int(row[column]) for row in burst)
    verdict = "within" if last <= first * 1.25 else "over"
    print(f"PSS of the {name}: {int(cold[-1][column]) / 1024:.1f} MiB before speech first spoke, "
          f"{first / 1024:.1f} MiB at the start, up to {highest / 1024:.1f} MiB in the burst, "
          f"{last / 1024:.1f} MiB after the quiet ({100.0 * (last - first) / max(1, first):+.0f} % of the start), "
          f"{verdict} the 25 % target.")
spoken = int(rows[-1][5]) - int(start[-1][5])
sent = int(burst[-1][6]) - int(start[-1][6]) if burst else 0
print(f"Syntheses from the start to the end of the quiet: {spoken}, of {sent} chat messages in the burst.")
PY
fi

# An evening: the overlays made and their pages connected in Chromium (as a
# streaming program's browser sources: each copied address opens the
# desktop's own page of the widget, which says hello and is welcomed),
# speech on, the refused summary, chat at 10/s with the speech queue dialog
# closed and then open (the dialog should cost at most a few points), a
# burst at 200/s, then a quiet stretch. It prints how many overlay pages
# were live before the burst and after the quiet, and the main process's
# PSS before the evening's first burst (the overlays made, speech spoken),
# at its peak and after the quiet (the target: after the quiet within 25 %
# of before). Chromium is not below the program: its memory and CPU are not
# counted.
if [ "${LUMORA_BENCH_EVENING:-0}" = 1 ]; then
  evening_quiet="${LUMORA_BENCH_EVENING_QUIET:-180}"
  evening_overlays="${LUMORA_BENCH_EVENING_OVERLAYS:-3}"
  # "pss anonymous" in KiB: the proportional share of the library files
  # mapped moves with what else on the machine maps them; the anonymous
  # pages are the program's own.
  main_pss() { awk '/^Pss:/ {p = $2} /^Pss_Anon:/ {a = $2} END {print p + 0, a + 0}' "/proc/$program/smaps_rollup"; }
  # The overlays a streamer sets up before going live, made through the
  # Widgets screen as a hand makes them: "Add widget", the catalog's search,
  # "Create" on the one card found; the detail page that opens copies its
  # browser-source address ("Copy browser source URL"), read back from the
  # display's clipboard as a paste takes it.
  overlay_kinds=("Chat:chat" "Alerts:alerts" "Music Queue:spotifyQueue")
  database="$XDG_DATA_HOME/Lumora/Lumora Desk/lumora.sqlite"
  clipboard_text() { python3 "$root/scripts/x-clipboard-text.py" 2>/dev/null || true; }
  widget_type_of() {
    python3 - "$database" "$1" <<'PY'
import sqlite3, sys
rows = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True).execute(
    "SELECT widget_type FROM widget_instances WHERE widget_id = ?", (sys.argv[2],)).fetchall()
print(rows[0][0] if rows else "")
PY
  }
  overlay_addresses=()
  create_overlay() {
    local search="${1%%:*}" type="${1#*:}" copied="" instance
    "$bin/lumora_ui_click" --wait "$hang_limit" "Add widget"
    "$bin/lumora_ui_click" --wait "$hang_limit" "Search widgets"
    xdotool type --delay 30 "$search"
    # The list follows each key typed: let it settle on the one card.
    sleep 1
    "$bin/lumora_ui_click" --wait "$hang_limit" "Create"
    "$bin/lumora_ui_click" --wait "$hang_limit" "Copy browser source URL"
    copied_new() {
      copied="$(clipboard_text)"
      [[ "$copied" == http*"#instance="* ]] && ! printf '%s\n' "${overlay_addresses[@]}" | grep -qxF "$copied"
    }
    wait_for "the copied address of the $search widget" copied_new
    instance="$(sed -n 's/^.*[#&]instance=\([^&]*\).*$/\1/p' <<<"$copied")"
    if [ "$(widget_type_of "$instance")" != "$type" ]; then
      echo "bench-program: the widget made for \"$search\" is a \"$(widget_type_of "$instance")\" one." >&2
      exit 1
    fi
    overlay_addresses+=("$copied")
    "$bin/lumora_ui_click" --wait "$hang_limit" "Back to widgets"
  }
  # The pages in a headless Chromium with its own profile in the work
  # folder, on LUMORA_BENCH_BROWSER_CORES when given (other cores than the
  # program's, as a streaming program's browser sources would use), kept
  # drawing as a source does.
  browser_pages() { python3 "$root/scripts/browser-source-pages.py" "$@"; }
  pages_live() {
    test "$(browser_pages state "$browser_port" | awk '$1 == "live"' | wc -l)" -ge "${#overlay_addresses[@]}"
  }
  connect_overlays() {
    local kind browser_cpus=()
    command -v chromium >/dev/null || { echo "bench-program: chromium is missing (overlay pages)." >&2; exit 1; }
    "$bin/lumora_ui_click" --wait "$hang_limit" "Widgets"
    for kind in "${overlay_kinds[@]:0:evening_overlays}"; do
      create_overlay "$kind"
    done
    "$bin/lumora_ui_click" --wait "$hang_limit" "Stream"
    [ -n "${LUMORA_BENCH_BROWSER_CORES:-}" ] && browser_cpus=(taskset -c "$LUMORA_BENCH_BROWSER_CORES")
    mkdir -p "$work/browser"
    "${browser_cpus[@]}" chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      --disable-background-timer-throttling --disable-renderer-backgrounding \
      --disable-backgrounding-occluded-windows --user-data-dir="$work/browser" \
      --remote-debugging-port=0 about:blank >"$work/browser.log" 2>&1 &
    pids+=($!)
    wait_for "the browser" test -s "$work/browser/DevToolsActivePort"
    browser_port="$(head -1 "$work/browser/DevToolsActivePort")"
    browser_pages open "$browser_port" "${overlay_addresses[@]}" >/dev/null
    wait_for "the overlay pages' welcome from the desktop" pages_live
    overlay_count="$(browser_pages state "$browser_port" | awk '$1 == "live"' | wc -l)"
  }
  chat_rate() {
    curl -sf -X POST -H 'Content-Type: application/json' -d "{\"perSecond\": $1}" "$origin/local-service/chat" >/dev/null
  }
  echo
  evening_bare="$(main_pss)"
  overlay_count=0
  if ((evening_overlays > 0)); then
    connect_overlays
  fi
  # The speech soak leaves speech on; without it, Alt+M switches it on and
  # three messages are read aloud, so the level before the burst is that of
  # a program whose speech has spoken (its media libraries are loaded).
  if ((speech_burst == 0)); then
    xdotool key --clearmodifiers alt+m
    sleep "$settle"
    spoken_before="$(stat_of syntheses)"
    for word in one two three; do
      curl -sf -X POST -H 'Content-Type: application/json' -d "{\"text\": \"evening $word\", \"author\": \"Warm\"}" \
        "$origin/local-service/chat/message" >/dev/null
    done
    evening_warmed() { test "$(stat_of syntheses)" -ge $((spoken_before + 3)); }
    wait_for "the evening's first syntheses (speech switched on by Alt+M)" evening_warmed
  fi
  sleep "$settle"
  evening_before="$(main_pss)"
  # LUMORA_BENCH_HEAPTRACK=1: heaptrack records the main process's heap from
  # here to the end of the quiet (it slows the program: the figures of such
  # a run are not the program's).
  if [ "${LUMORA_BENCH_HEAPTRACK:-0}" = 1 ]; then
    heaptrack -o "$work/heaptrack-evening" -p "$program" >"$work/heaptrack.log" 2>&1 &
    heaptrack_run=$!
    pids+=("$heaptrack_run")
    wait_for "heaptrack's injection" grep -q "injection finished" "$work/heaptrack.log"
  fi
  chat_rate 10
  measure "evening 10/s, dialog closed"
  # The speech control's counter ("TTS 3 · 7/10") opens the queue dialog.
  "$bin/lumora_ui_click" --wait "$hang_limit" --prefix "TTS "
  measure "evening 10/s, dialog open"
  shot "evening 10/s, dialog open"
  evening_dialog="$(main_pss)"
  xdotool key --clearmodifiers Escape
  chat_rate 200
  measure "evening 200/s"
  evening_peak="$(main_pss)"
  chat_rate 0
  sleep "$evening_quiet"
  measure "evening, after the quiet"
  evening_after="$(main_pss)"
  overlays_after=0
  if ((overlay_count > 0)); then
    browser_pages state "$browser_port" >"$work/overlay-pages.txt"
    overlays_after="$(awk '$1 == "live"' "$work/overlay-pages.txt" | wc -l)"
    shown_lines="$(awk '{t += $2} END {print t + 0}' "$work/overlay-pages.txt")"
  fi
  if [ -n "${heaptrack_run:-}" ]; then
    # Stops the recording and leaves the program running.
    kill -TERM "$heaptrack_run"
    wait "$heaptrack_run" 2>/dev/null || true
    echo "heaptrack: $(ls "$work"/heaptrack-evening.* 2>/dev/null | head -1) (heaptrack_print; its -M writes massif snapshots over time)."
  fi
  python3 - "$phase_cpu_log" "$evening_before" "$evening_peak" "$evening_after" "$evening_bare" "$evening_dialog" \
    "$overlay_count" "$overlays_after" "${shown_lines:-0}" <<'PY'
import sys
phases = dict(line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if "\t" in line)
closed, opened = float(phases["evening 10/s, dialog closed"]), float(phases["evening 10/s, dialog open"])
(before, before_anon), burst, (after, after_anon), (bare, _), dialog = (
    tuple(int(kb) for kb in pair.split()) for pair in sys.argv[2:7])
# The higher of the ends of the dialog's window and the burst's.
peak, peak_anon = max(burst, dialog)
overlays, overlays_after, shown = (int(n) for n in sys.argv[7:10])
if overlays:
    print(f"Overlay pages connected (welcomed by the desktop, in Chromium): {overlays} before the burst, "
          f"{overlays_after} after the quiet; {shown} chat lines and alerts on them. "
          f"PSS of the main process {bare / 1024:.1f} MiB before the overlays were made.")
else:
    print("Overlay pages connected: 0 (LUMORA_BENCH_EVENING_OVERLAYS=0).")
print(f"Speech queue dialog at 10/s: closed {closed:.1f} %, open {opened:.1f} %: {opened - closed:+.1f} points, "
      f"{'within' if opened - closed <= 5 else 'over'} the 5-point target.")
print(f"PSS of the main process: {before / 1024:.1f} MiB before the evening's chat (speech on, spoken, {overlays} overlays), {peak / 1024:.1f} MiB at its peak, "
      f"{after / 1024:.1f} MiB after the quiet ({100.0 * (after - before) / max(1, before):+.0f} %), "
      f"{'within' if after <= before * 1.25 else 'over'} the 25 % target.")
print(f"Of it anonymous (the program's own pages): {before_anon / 1024:.1f} MiB before, {peak_anon / 1024:.1f} MiB at the peak, "
      f"{after_anon / 1024:.1f} MiB after the quiet ({100.0 * (after_anon - before_anon) / max(1, before_anon):+.0f} %).")
PY
fi
echo
echo "Machine load while measuring: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)."
