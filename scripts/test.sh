#!/bin/sh
# Sets up and builds, then runs every test through CTest.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
