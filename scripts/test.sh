#!/bin/bash
# Sets up the machine, builds both configurations and runs every test. Exit code non-zero when any fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh" || exit 1
deps_prefix="$("$root/scripts/deps-prefix.sh" 2>/dev/null || true)"
jobs="$(nproc)"
status=0

echo "== native build (ASan/UBSan)"
mkdir -p build; cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >build/native-configure.log 2>&1 ||
    { cat build/native-configure.log; exit 1; }
cmake --build build/native -j"$jobs" || exit 1
ctest --test-dir build/native -j"$jobs" --output-on-failure || status=1

echo "== Windows build (mingw-w64), tests under Wine"
cmake -S . -B build/win --toolchain cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVI_DEPS_PREFIX="$deps_prefix" >build/win-configure.log 2>&1 || { cat build/win-configure.log; exit 1; }
cmake --build build/win -j"$jobs" || exit 1
"$root/scripts/with-display.sh" "$root/build/win/wineprefix" \
    ctest --test-dir build/win -j"$jobs" --output-on-failure || status=1

if [ -x "$root/scripts/fuzz.sh" ]; then
    echo "== fuzzing"
    "$root/scripts/fuzz.sh" || status=1
fi
exit $status
