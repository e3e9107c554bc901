#!/bin/bash
# The one test command: sets up the machine, builds both configurations and runs every test (native under
# ASan/UBSan, Windows under Wine), then the fuzzers. Ends with a line "N passed, N failed" over the native and
# Windows tests; the exit code is non-zero when any set-up, build, test or fuzz run fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
start=$SECONDS
"$root/scripts/setup.sh" || { echo "test: set-up failed"; exit 1; }
deps_prefix="$("$root/scripts/deps-prefix.sh" 2>/dev/null || true)"
jobs="$(nproc)"
logs="$root/build/logs"
mkdir -p "$logs"

status=0
passed=0
failed=0
summary=()

# Builds as much as it can (keep going), so one broken target does not hide every other test.
build_tree() {
    local dir="$1" keep="-k"
    grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt" 2>/dev/null && keep="-k0"
    cmake --build "$dir" -j"$jobs" -- "$keep"
}

# Adds the counts of a ctest log to the totals and keeps its summary line.
count_tests() {
    local name="$1" log="$2" line total bad
    line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
    if [ -n "$line" ]; then
        total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")"
        bad="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")"
        passed=$((passed + total - bad))
        failed=$((failed + bad))
        summary+=("$name: $line")
    elif grep -q 'No tests were found' "$log"; then
        summary+=("$name: no tests")
    else
        failed=$((failed + 1))
        summary+=("$name: ctest did not finish (see $log)")
    fi
}

# run_config NAME BUILD_DIR CONFIGURE_ARGS... : configure, build, test one configuration.
run_config() {
    local name="$1" dir="$2"
    shift 2
    echo "== $name: configure and build"
    if ! cmake -S . -B "$dir" "$@" >"$logs/$name-configure.log" 2>&1; then
        tail -n 40 "$logs/$name-configure.log"
        summary+=("$name: configure FAILED (see $logs/$name-configure.log)")
        status=1
        return
    fi
    if ! build_tree "$dir"; then
        summary+=("$name: build FAILED (tests of the targets that built still run)")
        status=1
    fi
    echo "== $name: tests"
    local runner=()
    [ "$name" = windows ] && runner=("$root/scripts/with-display.sh" "$dir/wineprefix")
    "${runner[@]}" ctest --test-dir "$dir" -j"$jobs" --output-on-failure 2>&1 | tee "$logs/$name-ctest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    count_tests "$name" "$logs/$name-ctest.log"
}

run_config native build/native -DCMAKE_BUILD_TYPE=Debug
run_config windows build/win --toolchain cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVI_DEPS_PREFIX="$deps_prefix"

echo "== fuzzing"
if "$root/scripts/fuzz.sh"; then
    summary+=("fuzzing: passed")
else
    summary+=("fuzzing: FAILED")
    status=1
fi

echo "== summary ($((SECONDS - start)) s)"
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
