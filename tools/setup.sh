#!/usr/bin/env bash
# Installs what is needed, builds Kelvane in Release and installs Kelvane.vst3 into ~/.vst3.
# KELVANE_JOBS caps the build jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KELVANE_JOBS:-$(nproc)}

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKELVANE_TESTS=OFF -DKELVANE_BENCHMARKS=OFF
cmake --build "$root/build-release" --target Kelvane_VST3 -j"$jobs"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kelvane.vst3"
cp -r "$root/build-release/cmake/plugin/Kelvane_artefacts/Release/VST3/Kelvane.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Kelvane.vst3"
