#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one, seeded from fuzz/seeds/<target>.
# FUZZ_SECONDS_TOTAL is shared among the targets; FUZZ_SECONDS sets each one's time instead.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
targets=(build/fuzz/fuzz/fuzz_*)
[ -x "${targets[0]}" ] || { echo "no fuzz targets"; exit 0; }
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
       "$corpus" $seeds 2>"build/fuzz/$name.log" || { tail -40 "build/fuzz/$name.log"; exit 1; }
done
echo "fuzzing: $count targets, no crash"
