#!/bin/sh
# Installs what is missing (Debian) and configures and builds the project
# in ./build. Safe to run again.
#   scripts/setup.sh           the packages of the programs and the tests;
#                              builds everything, the tests switched on
#   scripts/setup.sh programs  the packages of the programs only; builds
#                              ee_ml and cmaes_test
#   EXTRA_PACKAGES="..."  more Debian packages to install (for example
#                         libopenblas0-pthread for the benchmarks' peers)
#   BUILD_DIR, BUILD_TYPE, CMAKE_EXTRA  the build directory (build), its
#                         type (Release) and more arguments for CMake
set -e
cd "$(dirname "$0")/.."
. scripts/packages.sh

what="${1:-tests}"
case "$what" in
  programs) PACKAGES="$PROGRAM_PACKAGES" ;;
  tests) PACKAGES="$PROGRAM_PACKAGES $TEST_PACKAGES" ;;
  *) echo "usage: scripts/setup.sh [programs|tests]" >&2; exit 2 ;;
esac
./scripts/install-packages.sh $PACKAGES ${EXTRA_PACKAGES:-}

BUILD_DIR="${BUILD_DIR:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$what" = programs ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" $CMAKE_EXTRA
  cmake --build "$BUILD_DIR" -j "$jobs" --target ee_ml cmaes_test
else
  # Set every time: a build directory configured otherwise by hand (an
  # install with -DBUILD_TESTING=OFF, say) would keep running old tests.
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
    -DBUILD_TESTING=ON -DEVO_BUILD_TESTS=ON -DEVO_BUILD_EXAMPLES=ON \
    -DEVO_BUILD_BENCHMARKS=ON -DEVO_INSTALL=ON -DEVO_PYTHON=ON $CMAKE_EXTRA
  cmake --build "$BUILD_DIR" -j "$jobs"
fi
