#!/bin/sh
# Installs what the tests need, builds, then runs every test through CTest
# and lists every test that was skipped, with its reason (those CTest
# counts as skipped and the sub-tests that skipped inside passing tests).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
build="$(cd "${BUILD_DIR:-build}" && pwd)"
status=0
# -rs: pytest names each skipped test and its reason.
PYTEST_ADDOPTS="${PYTEST_ADDOPTS:+$PYTEST_ADDOPTS }-rs" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" \
    --output-junit "$build/ctest-results.xml" --test-output-size-passed 1048576 || status=$?
/usr/bin/python3 scripts/skip-summary "$build/ctest-results.xml"
exit $status
