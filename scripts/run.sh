#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it in a working copy of
# examples/ (the program writes its working files back to the folder it runs in, so the
# repository's copies stay untouched). KESTRANE_WORKDIR chooses another folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kestrane kestrane-batch
work="${KESTRANE_WORKDIR:-$root/build/examples}"
if [ ! -d "$work" ]; then
  mkdir -p "$work"
  cp -r examples/. "$work/"
fi
cd "$work"
exec "$root/build/release/src/app/kestrane" "$@"
