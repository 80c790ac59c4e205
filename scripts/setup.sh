#!/bin/sh
# Installs whatever the build needs and is missing (Debian), then
# configures and builds the project in ./build. Safe to run again.
set -e
cd "$(dirname "$0")/.."

PACKAGES="g++ cmake make libgtest-dev libnewmat10-dev"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" $CMAKE_EXTRA
cmake --build "$BUILD_DIR" -j "$(nproc 2>/dev/null || echo 2)"
