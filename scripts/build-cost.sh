#!/usr/bin/env bash
# Measures what a cold build of everything costs: configures a fresh build
# directory (the test build's settings unless LUMORA_BUILD_TYPE says otherwise),
# builds every target (libraries, tests, benchmarks) with the compiler cache
# disabled on N parallel jobs (default 2), and prints wall time, CPU-seconds,
# the source line count (.cpp files of src/, tests/ and bench/) and
# CPU-seconds per line.
# CPU-seconds barely depend on N or on other load of the machine; wall time does.
#
#   scripts/build-cost.sh [cores]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="${1:-2}"
build_type="${LUMORA_BUILD_TYPE:-Test}"

work="$(mktemp -d "${TMPDIR:-/tmp}/lumora-build-cost.XXXXXX")"
trap 'rm -rf "$work"' EXIT

export CCACHE_DISABLE=1
cmake -S "$root" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >"$work.configure.log" 2>&1 \
  || { cat "$work.configure.log"; rm -f "$work.configure.log"; exit 1; }
rm -f "$work.configure.log"

# The build runs in a child shell so its children's CPU time can be read alone.
cpu_file="$work/cpu-seconds"
start=$(date +%s.%N)
bash -c '
  cmake --build "$1" --parallel "$2" >"$1/build-cost.log" 2>&1 || { tail -n 50 "$1/build-cost.log"; exit 1; }
  # The CPU time of every finished child (user and sys), in seconds; `times`
  # must run in this shell itself, not in a subshell of its own.
  times >"$1/times.txt"
  read -r _ _ child_user child_sys < <(tr "\n" " " <"$1/times.txt")
  to_seconds() { awk -v t="$1" "BEGIN { split(t, p, \"m\"); sub(\"s\", \"\", p[2]); print p[1] * 60 + p[2] }"; }
  awk -v u="$(to_seconds "$child_user")" -v s="$(to_seconds "$child_sys")" "BEGIN { printf \"%.1f\", u + s }" >"$3"
' build-cost "$work" "$cores" "$cpu_file"
end=$(date +%s.%N)

# Lines of the translation units (.cpp files); headers are counted apart.
count_lines() {
  find "$root/src" "$root/tests" "$root/bench" -type f -name "$1" -print0 | xargs -0 cat | wc -l
}
lines=$(count_lines '*.cpp')
header_lines=$(count_lines '*.h')
cpu=$(cat "$cpu_file")
warnings=$(grep -c 'warning:' "$work/build-cost.log" || true)

awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
    -v cpu="$cpu" -v lines="$lines" -v header_lines="$header_lines" -v cores="$cores" -v type="$build_type" -v warnings="$warnings" 'BEGIN {
  printf "Cold build of every target, %d jobs, build type %s, no compiler cache\n", cores, type
  printf "  wall time:           %d min %04.1f s (%.1f s)\n", int(wall / 60), wall - 60 * int(wall / 60), wall
  printf "  CPU-seconds:         %.1f (user + sys)\n", cpu
  printf "  source lines:        %d in .cpp files of src/, tests/, bench/ (and %d in headers)\n", lines, header_lines
  printf "  CPU-s per 1000 lines: %.1f (%.4f per line)\n", cpu * 1000 / lines, cpu / lines
  printf "  compiler warnings:   %d\n", warnings
}'
