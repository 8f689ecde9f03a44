#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite:
# unit and host-level tests, the unit tests again under ASan+UBSan, bounded fuzz runs, and a short benchmark pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/tools/install-deps.sh"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$jobs"

# The editor needs an X display; everything else runs headless.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j"$jobs"

# Sanitizers: clang, so the same tree also builds the fuzz targets.
asan="$root/build-asan"
CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DKELVANE_HOST_TESTS=OFF -DKELVANE_BENCHMARKS=OFF
cmake --build "$asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" --output-on-failure -j"$jobs" -L unit

# Bounded fuzz runs of the state restore and the preset-file loader.
"$root/tools/run-fuzzers.sh" 20 "$asan"

# The benchmarks must at least run; their numbers are read by people, never asserted.
"$build/benchmarks/kelvane_benchmarks" --benchmark_min_time=0.01 > "$build/benchmarks.txt"
echo "benchmarks: $build/benchmarks.txt"
