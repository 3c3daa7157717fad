#!/usr/bin/env bash
# Installs what is missing, builds the program optimised (in build-release/,
# apart from the test build in build/), and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LUMORA_RELEASE_BUILD_DIR:-$root/build-release}"
"$root/scripts/install-deps.sh"
LUMORA_BUILD_DIR="$build_dir" LUMORA_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" --target lumora_desk
exec "$build_dir/bin/lumora_desk" "$@"
