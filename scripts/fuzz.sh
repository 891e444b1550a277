#!/usr/bin/env bash
# Builds the libFuzzer targets (in the clang asan build, which scripts/test.sh has usually
# built already) and runs each one, seeded from fuzz/seeds/<target>.
# FUZZ_SECONDS_TOTAL is shared among the targets; FUZZ_SECONDS sets each one's time instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mapfile -t targets < <(find build/asan/fuzz -maxdepth 1 -type f -perm -u+x -name 'fuzz_*' | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
# The HDF5 reader runs libhdf5 in a child process; a child stopped by the sanitizer is a refused
# file, but libFuzzer's handler in the child still writes its input: kept with the logs.
logs=build/asan/fuzz-logs
mkdir -p "$logs"
count=${#targets[@]}
per=${FUZZ_SECONDS:-$(( ${FUZZ_SECONDS_TOTAL:-60} / count ))}
[ "$per" -lt 1 ] && per=1
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${per}s"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$t" -max_total_time="$per" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$logs/$name-" \
       "$corpus" $seeds 2>"$logs/$name.log" || { tail -40 "$logs/$name.log"; exit 1; }
done
echo "fuzzing: $count targets, no crash"
