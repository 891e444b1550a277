#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and fuzzing need.
# Idempotent and quiet when everything is already there.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev libqcustomplot-dev
  libalglib-dev libemf-dev libcli11-dev libhdf5-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libwmf-bin libemf2svg-dev
  python3-numpy python3-scipy python3-pandas
  pybind11-dev python3-dev python3-pytest python3-dask python3-distributed
  xvfb xauth
  qt6-translations-l10n cmark
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${missing[*]}" >&2
$SUDO apt-get update -q >/dev/null
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}" >/dev/null
