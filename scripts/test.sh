#!/usr/bin/env bash
# Installs what is missing, builds everything in the test build (build/, build
# type Test) and runs every test. Ends with CTest's summary. Tests write their
# artifacts into build/artifacts/. The tests run in a session of their own
# (scripts/test-session.sh): a virtual X display for the key grabs with a
# window manager and a system tray on it, and a private session bus with a
# Secret Service for the credential store, all ended with the run; the tests'
# windows stay offscreen unless they are about the display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LUMORA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
LUMORA_BUILD_DIR="$build_dir" LUMORA_BUILD_TYPE=Test "$root/scripts/build.sh"
cd "$build_dir"
"$root/scripts/test-session.sh" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
