#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it in examples/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kestrane kestrane-batch
mkdir -p examples
cd examples
exec "$root/build/release/src/app/kestrane" "$@"
