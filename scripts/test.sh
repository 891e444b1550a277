#!/usr/bin/env bash
# Installs what is missing, builds release and ASan+UBSan, runs every test, then a short
# fuzz run of every reader. This is the command README.md and CI use.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
done
bash scripts/check-format.sh
FUZZ_SECONDS_TOTAL=${FUZZ_SECONDS_TOTAL:-60} bash scripts/fuzz.sh
