#!/usr/bin/env bash
# Counts the instructions spent inside the processor's processBlock (callgrind) while the sound-hash renderer of
# build-test plays: each module alone sweeping ("0" .. "23", stereo, 48 kHz, blocks of 512, 1.5 s), all of them at
# once ("all"), and every factory preset ("presets": stereo 48 kHz in blocks of 512 plus mono 44.1 kHz in blocks of
# 7, 1.5 s each). Prints one "name count" line each. Instruction counts repeat exactly for the same binary and
# inputs, whatever else the machine does, so two builds compare to the instruction.
# Usage: tools/count-instructions.sh [name...]   (default: every row); KELVANE_JOBS caps the parallel runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_BUILD:-$root/build-test}
jobs=${KELVANE_JOBS:-$(nproc)}
renderer="$build/tests/kelvane_sound_hashes"
source "$root/tools/require-tools.sh"
require_tool cmake cmake
require_tool valgrind valgrind

cmake --build "$build" --target kelvane_sound_hashes > /dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

names=("$@")
if ((${#names[@]} == 0)); then
    names=($(seq 0 23) all presets)
fi

# One callgrind run: $1 the file to write, the rest the renderer's arguments. Valgrind's own messages are shown
# only when the run fails.
count() {
    local file=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$file" \
        --toggle-collect='BNKelvaneAudioProcessor::processBlock*' "$renderer" "$@" > /dev/null 2> "$file.log" ||
        { echo "callgrind failed on $*:" >&2; cat "$file.log" >&2; }
}

# The runs, at most `jobs` at a time; the presets are split into `jobs` shards.
running=0
run() {
    count "$@" &
    if ((++running >= jobs)); then
        wait -n
        running=$((running - 1))
    fi
}
for name in "${names[@]}"; do
    if [[ $name == presets ]]; then
        for ((i = 0; i < jobs; ++i)); do
            run "$out/presets.$i" --shard "$i/$jobs" --only preset
        done
    else
        run "$out/$name.0" --only "$name/sweep/48000/2ch/512"
    fi
done
wait

for name in "${names[@]}"; do
    total=0
    for file in "$out/$name".*[0-9]; do
        n=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$file" 2> /dev/null || true)
        [[ -n $n ]] || { echo "no count for $name" >&2; exit 1; }
        total=$((total + n))
    done
    echo "$name $total"
done
