#!/usr/bin/env bash
# Renders every setting that tests/hashes/SoundHashes.cpp lists through the processor of build-test and compares
# the hashes with tests/hashes/recorded.txt (x86-64, GCC); with --record, writes them there instead. A change that
# must not alter the sound keeps every hash. KELVANE_JOBS caps the parallel renders (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_BUILD:-$root/build-test}
jobs=${KELVANE_JOBS:-$(nproc)}
recorded="$root/tests/hashes/recorded.txt"
source "$root/tools/require-tools.sh"
require_tool cmake cmake

cmake --build "$build" --target kelvane_sound_hashes
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < jobs; ++i)); do
    "$build/tests/kelvane_sound_hashes" --shard "$i/$jobs" > "$out/$i" &
done
wait
sort "$out"/* > "$out/all"
if [[ ${1:-} == --record ]]; then
    cp "$out/all" "$recorded"
    echo "recorded $(wc -l < "$recorded") hashes"
elif diff <(sort "$recorded") "$out/all" > "$out/diff"; then
    echo "all $(wc -l < "$recorded") hashes as recorded"
else
    grep '^[<>]' "$out/diff" | sed 's/^</recorded:/; s/^>/now:     /'
    exit 1
fi
