#!/usr/bin/env bash
# Builds and runs every test three ways: a normal build, AddressSanitizer with
# UndefinedBehaviorSanitizer, and ThreadSanitizer for the threaded tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run() { # name, sanitizer, ctest arguments...
  local name=$1 sanitize=$2
  shift 2
  echo "=== $name build"
  cmake -S . -B "build-$name" -G Ninja -DSANITIZE="$sanitize" >/dev/null
  cmake --build "build-$name" -j "$jobs"
  echo "=== $name tests"
  (cd "build-$name" && ctest -j "$jobs" --timeout 600 "$@")
}

run normal ""
run asan address
run tsan thread -L threaded
