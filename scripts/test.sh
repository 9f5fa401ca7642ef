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

# Tests that load the bundle run the real effect, which keeps preferences and looks for its
# factory bank in the user's folders: give them folders of their own.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export XDG_CONFIG_HOME="$test_home/config" XDG_DATA_HOME="$test_home/data" XDG_CACHE_HOME="$test_home/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# Effects run on estimated FFT plans (ctest sets this too): no test process spends seconds
# measuring them, and none writes the user's wisdom cache. The planner's tests lift it.
export QV_FFT_PLANS=estimated

run() { # name, sanitizer, target pattern ("" for all), ctest arguments...
  local name=$1 sanitize=$2 pattern=$3
  shift 3
  echo "=== $name build"
  cmake -S . -B "build-$name" -G Ninja -DSANITIZE="$sanitize" "${cmake_options[@]}" >/dev/null
  local targets=()
  if [ -n "$pattern" ]; then
    mapfile -t targets < <(ninja -C "build-$name" -t targets all | grep -oE "^[A-Za-z0-9_]*${pattern}:" | tr -d : | grep -v "^cmake_" | sort -u)
  fi
  cmake --build "build-$name" -j "$jobs" ${targets:+--target "${targets[@]}"}
  echo "=== $name tests"
  (cd "build-$name" && ctest -j "$jobs" --timeout 600 "$@")
}

# Line tables are all a failure's stack needs: full debug info would add a third to the
# compile time (and twice that for a test whose variables outgrow GCC's tracking).
line_tables=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# The normal build treats warnings as errors; the sanitizer builds only report them.
cmake_options=("${line_tables[@]}" -DQV_WERROR=ON)
run normal "" ""
cmake_options=("${line_tables[@]}")
run asan address ""
# ThreadSanitizer builds and runs only the tests that start threads.
run tsan thread "_threaded_tests" -L threaded
