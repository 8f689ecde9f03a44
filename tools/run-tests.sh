#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite: unit and host-level tests, the unit
# tests again under ASan+UBSan, the concurrency test under ThreadSanitizer, bounded fuzz runs, and a short
# benchmark pass. KELVANE_JOBS caps the build and test jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KELVANE_JOBS:-$(nproc)}

"$root/tools/install-deps.sh"
source "$root/tools/sanitizer-env.sh"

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

# ThreadSanitizer: only the concurrency test, which plays, edits, loads and saves on several threads at once.
# Older clang runtimes cannot map their shadow memory under the address randomisation of newer kernels;
# setarch -R runs the test without it.
tsan="$root/build-tsan"
CC=clang CXX=clang++ cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_TSAN=ON -DKELVANE_HOST_TESTS=OFF -DKELVANE_BENCHMARKS=OFF
cmake --build "$tsan" -j"$jobs" --target kelvane_concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    setarch "$(uname -m)" -R ctest --test-dir "$tsan" --output-on-failure -L concurrency

# Bounded fuzz runs of the state restore and the preset-file loader.
KELVANE_JOBS=$jobs "$root/tools/run-fuzzers.sh" 20 "$asan"

# The benchmarks must at least run; their numbers are read by people, never asserted.
"$build/benchmarks/kelvane_benchmarks" --benchmark_min_time=0.01 > "$build/benchmarks.txt"
echo "benchmarks: $build/benchmarks.txt"
