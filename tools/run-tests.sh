#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite: unit and host-level tests, the unit
# tests again under ASan+UBSan, the concurrency test under ThreadSanitizer, the engine's module tests built for
# aarch64 and run under qemu-user, bounded fuzz runs, and a short benchmark pass. KELVANE_JOBS caps the build
# and test jobs (default: every core).
# Every stage runs even when an earlier one fails. The run ends with one line per stage and, last, a line
# "stages: N passed, N failed"; it exits non-zero if any stage failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KELVANE_JOBS:-$(nproc)}

"$root/tools/install-deps.sh"
source "$root/tools/sanitizer-env.sh"
# The test stages run with HOME moved (see isolated); a build started from one must still find the compiler cache.
if [[ -z ${CCACHE_DIR:-} ]] && command -v ccache > /dev/null; then
    CCACHE_DIR=$(ccache -k cache_dir)
    export CCACHE_DIR
fi

# Stage logs and the scratch folders of the test stages.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-tests.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

build="$root/build-test"
asan="$root/build-asan"
tsan="$root/build-tsan"
aarch64="$root/build-aarch64"

# Runs a command with HOME and TMPDIR at empty folders of its own and fails it if anything is left in them
# afterwards: tests keep what they write in scratch folders that they remove, and never write to the real home.
isolated() {
    local box status=0 left
    box=$(mktemp -d "$scratch/isolated.XXXXXX") && mkdir "$box/home" "$box/tmp" || return
    HOME="$box/home" TMPDIR="$box/tmp" "$@" || status=$?
    left=$(cd "$box" && find home tmp -mindepth 1 -maxdepth 3 | sort)
    if [[ -n $left ]]; then
        echo "left behind: $(wc -l <<< "$left") entries in the scratch home or temp folder" >&2
        echo "$left" >&2
        ((status)) || status=1
    fi
    rm -rf "$box"
    return "$status"
}

# Runs a command on a virtual X display of its own, where the editor's tests put their windows.
on_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# The stages. Each chains its steps with && (a function run as a stage does not stop at a failing step by
# itself, since the caller tests its status).
build_all() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build "$build" -j"$jobs"
}

# Unit tests and the concurrency test; the editor's tests put windows on an X display.
unit_tests() {
    isolated on_display ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" -LE host
}

# The editor needs an X display.
host_tests() {
    isolated on_display ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" -L host
}

# Sanitizers: clang, so the same tree also builds the fuzz targets. The tests run on a virtual X display as the unit
# stage's do, so the editor's tests that need one run here too.
asan_ubsan() {
    CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON -DKELVANE_HOST_TESTS=OFF -DKELVANE_BENCHMARKS=OFF &&
        cmake --build "$asan" -j"$jobs" &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            isolated on_display ctest --test-dir "$asan" --output-on-failure --no-tests=error -j"$jobs" -L unit
}

# ThreadSanitizer: only the concurrency test, which plays, edits, loads and saves on several threads at once.
# Older clang runtimes cannot map their shadow memory under the address randomisation of newer kernels;
# setarch -R runs the test without it.
thread_sanitizer() {
    CC=clang CXX=clang++ cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVANE_TSAN=ON -DKELVANE_HOST_TESTS=OFF -DKELVANE_BENCHMARKS=OFF &&
        cmake --build "$tsan" -j"$jobs" --target kelvane_concurrency_tests &&
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            isolated setarch "$(uname -m)" -R ctest --test-dir "$tsan" --output-on-failure --no-tests=error -L concurrency
}

# The engine and its module tests cross-built for aarch64 (tests/cross) and run under qemu-user, so that every
# kernel also builds and passes where there is no SSE2. readelf shows that the tests are ARM code.
aarch64_tests() {
    cmake -S "$root/tests/cross" -B "$aarch64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Aarch64Toolchain.cmake" &&
        cmake --build "$aarch64" -j"$jobs" &&
        readelf -h "$aarch64/kelvane_module_tests" | grep 'Machine: *AArch64' &&
        isolated ctest --test-dir "$aarch64" --output-on-failure --no-tests=error -j"$jobs"
}

# A bounded fuzz run of one target (state restore or preset-file loader) in the ASan+UBSan tree.
fuzz() {
    KELVANE_JOBS=$jobs isolated "$root/tools/run-fuzzers.sh" 20 "$asan" "$1"
}

# The benchmarks must at least run; their numbers are read by people, never asserted.
benchmarks() {
    isolated "$build/benchmarks/kelvane_benchmarks" --benchmark_min_time=0.01 > "$build/benchmarks.txt" &&
        echo "benchmark results: $build/benchmarks.txt"
}

# What a stage's log says about how much ran: CTest's count, libFuzzer's runs, files left behind.
stage_detail() {
    sed -n -e 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 tests, \1 failed/p' \
        -e 's/^Done \([0-9]*\) runs in \([0-9]*\) second(s)$/\1 runs in \2 s/p' \
        -e 's/^left behind: \(.*\)$/left behind \1/p' "$1" | paste -sd ';' | sed -e 's/;/; /g' -e 's/\b1 tests\b/1 test/'
}

summary=()
passed=0
failed=0

# run_stage NAME COMMAND...: runs one stage with its output shown and logged, and notes how it went.
run_stage() {
    local name=$1 log status=0 detail
    shift
    log="$scratch/stage-$((passed + failed)).log"
    echo "=== $name"
    "$@" 2>&1 | tee "$log" || status=$?
    detail=$(stage_detail "$log")
    if ((status == 0)); then
        passed=$((passed + 1))
        summary+=("$name: passed${detail:+ ($detail)}")
    else
        failed=$((failed + 1))
        summary+=("$name: FAILED with exit code $status${detail:+ ($detail)}")
    fi
}

run_stage build build_all
run_stage unit unit_tests
run_stage host host_tests
run_stage ASan+UBSan asan_ubsan
run_stage ThreadSanitizer thread_sanitizer
run_stage aarch64 aarch64_tests
run_stage "fuzz state" fuzz state
run_stage "fuzz preset_file" fuzz preset_file
run_stage benchmarks benchmarks

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "stages: $passed passed, $failed failed"
((failed == 0))
