#!/usr/bin/env bash
# Builds the screenshot tool and takes the guide's pictures again from the example data.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kestrane-screenshots
QT_QPA_PLATFORM=offscreen build/release/docs/tools/kestrane-screenshots examples docs/images
