#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite (unit, host-level, sanitizers, fuzzers).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/tools/install-deps.sh"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$jobs"

# The editor needs an X display; everything else runs headless.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j"$jobs"

# The benchmarks must at least run; their numbers are read by people, never asserted.
"$build/benchmarks/kelvane_benchmarks" --benchmark_min_time=0.01 > "$build/benchmarks.txt"
echo "benchmarks: $build/benchmarks.txt"
