#!/usr/bin/env bash
# Installs what is missing, builds the program optimised (in build-release/,
# apart from the test build in build/), and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LUMORA_RELEASE_BUILD_DIR:-$root/build-release}"
"$root/scripts/install-deps.sh"
LUMORA_BUILD_DIR="$build_dir" LUMORA_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" --target lumora_desk

# A self-built program signs in to the product service of the deployment whose
# addresses it was configured with. With the default addresses and no local
# service requested, say how to try it against the local stand-in instead.
default_api=$(sed -n 's/^set(LUMORA_API_BASE_URL "\([^"]*\)".*/\1/p' "$root/cmake/LumoraServerSettings.cmake")
configured_api=$(sed -n 's/^LUMORA_API_BASE_URL:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
if [ -z "${LUMORA_LOCAL_SERVICE_URL:-}" ] && { [ -z "$configured_api" ] || [ "$configured_api" = "$default_api" ]; }; then
  cat >&2 <<HINT
Lumora Desk: no deployment address is configured (LUMORA_API_BASE_URL is the default), so
sign-in, the moderation relay, hosted widgets, Standard TTS and AI summaries need a product
service this build does not include. To try the program against the local stand-in:
  LUMORA_BUILD_DIR="$build_dir" LUMORA_BUILD_TYPE=RelWithDebInfo scripts/build.sh --target lumora_local_service lumora_local_sign_in
  "$build_dir/bin/lumora_local_service" --port 3000 &
  "$build_dir/bin/lumora_local_sign_in" http://127.0.0.1:3000   # turns developer mode on, prints a link
  LUMORA_LOCAL_SERVICE_URL=http://127.0.0.1:3000/api/v1 "$build_dir/bin/lumora_desk" &
  "$build_dir/bin/lumora_desk" 'lumora://auth/callback?code=…'   # the printed link signs the program in
See docs/local-service.md and "What this build does not do" in README.md.
HINT
fi
exec "$build_dir/bin/lumora_desk" "$@"
