#!/usr/bin/env bash
# Configures and builds the project with gcc into build/ (or the folder in QUORBEL_BUILD_DIR).
# Arguments are build targets; without any, everything is built.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORBEL_BUILD_DIR:-$root/build}

# Lets checkouts in different folders share compiled objects.
export CCACHE_BASEDIR=$root
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORBEL_WERROR=ON \
        "${launcher[@]}" ${QUORBEL_CMAKE_ARGS:-} >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" "${targets[@]}"
