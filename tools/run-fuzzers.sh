#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan+UBSan in their own build tree and runs each one for a
# bounded time, seeded from the factory presets. A crash fails the script and leaves its input in build-fuzz/crashes/.
# Inputs that once failed are kept in fuzz/regressions/ and run first.
# Usage: tools/run-fuzzers.sh [seconds per target, default 20] [existing clang build tree configured with KELVANE_FUZZ=ON]
#        [targets: state, preset_file; default both]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${2:-"$root/build-fuzz"}
targets=("${@:3}")
((${#targets[@]})) || targets=(state preset_file)
source "$root/tools/sanitizer-env.sh"
source "$root/tools/require-tools.sh"
require_tool cmake cmake
require_tool python3 python3

# The preset fuzzer makes its documents folder inside a scratch home in the temp folder; remove it however the run ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if [[ -z ${2:-} ]]; then
    require_tool clang++ clang
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVANE_FUZZ=ON -DKELVANE_SANITIZE=ON -DKELVANE_TESTS=OFF -DKELVANE_BENCHMARKS=OFF > /dev/null
fi
cmake --build "$build" -j"${KELVANE_JOBS:-$(nproc)}" --target "${targets[@]/#/kelvane_fuzz_}"

# Seeds: a few factory texts as preset files, and the same texts wrapped as state blocks.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/state" "$seeds/preset_file" "$build/crashes"
python3 - "$root/resources/presets" "$seeds" <<'PY'
import pathlib, struct, sys
presets, seeds = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for name in ("preset001.xml", "preset041.xml", "preset090.xml", "preset111.xml"):
    text = (presets / name).read_bytes()
    (seeds / "preset_file" / name).write_bytes(text)
    (seeds / "state" / name).write_bytes(b"VC2!" + struct.pack("<I", len(text)) + text + b"\0")
PY

for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # libFuzzer takes one dictionary: the XML tokens both formats share, then the target's own.
    cat "$root/fuzz/xml.dict" "$root/fuzz/$target.dict" > "$build/$target.dict"
    echo "fuzzing $target for ${seconds}s"
    KELVANE_FUZZ_HOME="$scratch/$target" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/kelvane_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -max_len=32768 -dict="$build/$target.dict" -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "$corpus" "$seeds/$target" "$root/fuzz/regressions/$target"
done
