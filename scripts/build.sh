#!/usr/bin/env bash
# Configures and builds the project with Ninja. By default this is the test
# build (build type Test: little optimisation, line tables only) in build/;
# LUMORA_BUILD_DIR and LUMORA_BUILD_TYPE choose another one (scripts/start.sh
# keeps an optimised build in build-release/). Arguments go to `cmake --build`,
# e.g. `--target lumora_desk`. LUMORA_JOBS limits the parallel jobs (default:
# one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LUMORA_BUILD_DIR:-$root/build}"
build_type="${LUMORA_BUILD_TYPE:-Test}"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Precompiled headers are only cached with this sloppiness.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # Depend mode hashes the compiler's own dependency list instead of running
  # the preprocessor first: GCC 12 preprocessing a source against the
  # precompiled header takes over 10 GB and runs the machine out of memory.
  export CCACHE_DEPEND=1
fi

# Configure once, and again when the directory was configured for another build type.
configured_type=""
if [ -f "$build_dir/CMakeCache.txt" ]; then
  configured_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
fi
if [ ! -f "$build_dir/build.ninja" ] || [ "$configured_type" != "$build_type" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${launcher[@]}"
fi
cmake --build "$build_dir" --parallel "${LUMORA_JOBS:-$(nproc)}" "$@"
