#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and widget tests on Qt's offscreen
# platform, X11 tests in private virtual displays, print tests against a private CUPS server,
# then each fuzz target for a short time in a clang build with ASan and UBSan.
# Arguments are passed to both ctest runs (for example -R Codec).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORBEL_BUILD_DIR:-$root/build}
fuzzbuild=${QUORBEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc)

"$root/scripts/install-deps.sh"

echo "== build"
"$root/scripts/build.sh"
echo "== tests"
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@" || status=1

echo "== fuzz build (clang, ASan, UBSan)"
export CCACHE_BASEDIR=$root
if [[ ! -f $fuzzbuild/build.ninja ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORBEL_FUZZ=ON -DQUORBEL_SANITIZE=ON -DBUILD_TESTING=OFF -DQUORBEL_BENCH=OFF \
        -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        ${QUORBEL_FUZZ_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$fuzzbuild" --target fuzzers
echo "== fuzzing"
ctest --test-dir "$fuzzbuild" -L fuzz -j "$jobs" --output-on-failure "$@" || status=1

exit $status
