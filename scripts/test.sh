#!/usr/bin/env bash
# Installs what is missing, builds release and the clang ASan+UBSan build (which also holds the
# libFuzzer targets), runs every test, checks the format, then a short fuzz run of every
# reader. This is the command README.md and CI use. Prints each stage's wall time at the end,
# also when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stages=()
times=()
current=""
started=0
report() {
    local rc=$?
    if [ -n "$current" ]; then
        stages+=("$current (failed)")
        times+=($(( $(date +%s) - started )))
    fi
    echo
    echo "stage times:"
    local total=0
    for i in "${!stages[@]}"; do
        printf '  %-26s %5ds\n' "${stages[$i]}" "${times[$i]}"
        total=$(( total + times[i] ))
    done
    printf '  %-26s %5ds\n' "total" "$total"
    exit "$rc"
}
trap report EXIT
stage() {
    current="$1"
    started=$(date +%s)
    shift
    "$@"
    stages+=("$current")
    times+=($(( $(date +%s) - started )))
    current=""
}

stage "install" bash scripts/install-deps.sh
cmake --preset release >/dev/null
stage "release build" cmake --build --preset release -j "$jobs"
stage "release tests" ctest --preset release
cmake --preset asan >/dev/null
stage "sanitizer build" cmake --build --preset asan -j "$jobs"
stage "sanitizer tests" ctest --preset asan
stage "format" bash scripts/check-format.sh
stage "fuzz" env FUZZ_SECONDS_TOTAL="${FUZZ_SECONDS_TOTAL:-60}" bash scripts/fuzz.sh
