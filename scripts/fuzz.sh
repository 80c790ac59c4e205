#!/bin/sh
# Builds every fuzz target in tests/fuzz/ with clang, libFuzzer and the
# address and undefined-behaviour sanitizers, then runs each on a scratch
# copy of its seed corpus (tests/fuzz/corpus/<name>/) for a bounded time.
# Fails on any finding (crash, sanitizer report, leak, hang, memory blow-up);
# the input that caused it is kept under the build directory.
#
#   FUZZ_SECONDS    fuzzing time shared by all targets (default 60, at least
#                   10 per target)
#   FUZZ_TARGETS    names of the targets to run (default: every one)
#   FUZZ_BUILD_DIR  build directory (default build-fuzz)
set -eu
cd "$(dirname "$0")/.."
# clang and libFuzzer, when missing.
. scripts/packages.sh
./scripts/install-packages.sh $FUZZ_PACKAGES

build="${FUZZ_BUILD_DIR:-build-fuzz}"
total="${FUZZ_SECONDS:-60}"
if [ -z "${FUZZ_TARGETS:-}" ]; then
  FUZZ_TARGETS=""
  for f in tests/fuzz/*.cpp; do
    name="$(basename "$f" .cpp)"
    [ "$name" = replay_main ] || FUZZ_TARGETS="$FUZZ_TARGETS $name"
  done
fi
count=0
for t in $FUZZ_TARGETS; do count=$((count + 1)); done
[ "$count" -gt 0 ] || { echo "fuzz.sh: no fuzz targets in tests/fuzz/"; exit 1; }
each=$((total / count))
[ "$each" -ge 10 ] || each=10

echo "== fuzz: configuring $build (clang, libFuzzer, ASan+UBSan)"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DEVO_SANITIZE=ON -DEVO_FUZZ=ON -DEVO_BUILD_BENCHMARKS=OFF -DEVO_BUILD_EXAMPLES=OFF \
  > "$build/fuzz-configure.log" 2>&1 || { cat "$build/fuzz-configure.log"; exit 1; }
for t in $FUZZ_TARGETS; do
  cmake --build "$build" --target "fuzz_$t" -j 4 > "$build/fuzz-build.log" 2>&1 ||
    { cat "$build/fuzz-build.log"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$build/findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in $FUZZ_TARGETS; do
  echo "== fuzz: $t for $each s"
  mkdir "$work/$t"
  if [ -d "tests/fuzz/corpus/$t" ]; then cp -R "tests/fuzz/corpus/$t/." "$work/$t/"; fi
  # new inputs go to the scratch copy, never into the source tree
  if "$build/tests/fuzz/fuzz_$t" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
      "$work/$t" > "$work/$t.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done ' "$work/$t.log" || true
  else
    echo "FAIL: fuzz target $t found a problem:"
    tail -n 60 "$work/$t.log"
    status=1
  fi
done
exit $status
