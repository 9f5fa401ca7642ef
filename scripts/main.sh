#!/usr/bin/env bash
# Builds the plug-in, installs it for the current user and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# One build folder, `build/`, which the README's commands name; only what this job uses is built
# (the bundle with its images, the host tool, the IR generator and the factory content).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target QuorvellaneVesk qv_images qvhost irgen factory_content
cmake --install build >/dev/null
# The host tool loads the installed bundle like any VST host and lists what it offers.
build/tools/qvhost/qvhost --bundle "$HOME/.vst/QuorvellaneVesk.vst" list
# Then it processes a generated input through a generated IR, as an offline host renders:
# the IR file goes to program 0 in a bank chunk, the mix is set half wet.
demo="$PWD/build/demo"
mkdir -p "$demo"
build/tools/irgen/irgen noise "$demo/ir.wav" --rate 48000 --seconds 1.5 --decay 1.0 >/dev/null
build/tools/irgen/irgen noise "$demo/input.wav" --rate 48000 --seconds 3 --decay 20 --seed 7 --peak 0.25 >/dev/null
build/tools/qvhost/qvhost --bundle "$HOME/.vst/QuorvellaneVesk.vst" --block 512 --tail 1.5 \
  ir "$demo/ir.wav" - set 1 0.5 process "$demo/input.wav" "$demo/processed.wav"
echo "Processed audio: $demo/processed.wav (input: $demo/input.wav, IR: $demo/ir.wav)"
