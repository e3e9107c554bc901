#!/bin/bash
# Builds the libFuzzer targets (native clang, ASan+UBSan) in build/fuzz and runs every fuzz_* executable for
# VI_FUZZ_SECONDS (default 60) each, several at once. Each target works on a scratch copy of its seed corpus
# fuzz/corpus/<name without fuzz_>/ (the checked-in corpus is only read). Crash, leak and timeout inputs go to
# build/fuzz/artifacts; any of them fails the script.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$root/build/fuzz"
seconds="${VI_FUZZ_SECONDS:-60}"
jobs="${VI_FUZZ_JOBS:-$(nproc)}"

mkdir -p "$build"
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVI_FUZZ=ON -DVI_SANITIZE=OFF \
    >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "fuzz: configure failed"
    exit 1
fi
cmake --build "$build" -j"$(nproc)" || { echo "fuzz: build failed"; exit 1; }

mapfile -t targets < <(find "$build" -path "$build/work" -prune -o -type f -name 'fuzz_*' -perm -u+x -print | sort)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no fuzz targets were built (fuzz/CMakeLists.txt lists them)"
    exit 1
fi

artifacts="$build/artifacts"
work="$build/work"
mkdir -p "$artifacts"
rm -rf "$work"
mkdir -p "$work"

# Runs one target; its log is work/<name>.log, its status work/<name>.rc.
run_one() {
    local exe="$1" name corpus
    name="$(basename "$exe")"
    corpus="$work/$name/corpus"
    mkdir -p "$corpus"
    touch "$work/$name.stamp"
    if [ -d "$root/fuzz/corpus/${name#fuzz_}" ]; then
        cp -r "$root/fuzz/corpus/${name#fuzz_}/." "$corpus/"
    fi
    (cd "$work/$name" &&
        "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1)
    echo $? >"$work/$name.rc"
}

echo "fuzz: ${#targets[@]} target(s), ${seconds} s each, $jobs at a time"
running=0
for exe in "${targets[@]}"; do
    if [ $running -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_one "$exe" &
    running=$((running + 1))
done
wait

status=0
for exe in "${targets[@]}"; do
    name="$(basename "$exe")"
    rc="$(cat "$work/$name.rc" 2>/dev/null || echo 1)"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -n 1)"
    found="$(find "$artifacts" -maxdepth 1 -name "$name-*" -newer "$work/$name.stamp" -print)"
    if [ "$rc" -eq 0 ] && [ -z "$found" ]; then
        echo "fuzz: $name passed (${runs:-?} runs)"
    else
        status=1
        echo "fuzz: $name FAILED (exit $rc); log: $work/$name.log"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$work/$name.log" | head -n 5
        for f in $found; do echo "fuzz: artefact $f"; done
    fi
done
exit $status
