#!/usr/bin/env bash
# Builds the plug-in, installs it for the current user and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
cmake --install build-release >/dev/null
# The host tool loads the installed bundle like any VST host and lists what it offers.
build-release/tools/qvhost/qvhost --bundle "$HOME/.vst/QuorvellaneVesk.vst" list
