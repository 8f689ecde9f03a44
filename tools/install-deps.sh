#!/usr/bin/env bash
# Installs every Debian package the build, tests, fuzzers, benchmarks and the scripts in tools/ need. Safe to run
# again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config python3
    juce-modules-source
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsimde-dev
    clang libclang-rt-14-dev llvm-14
    g++-aarch64-linux-gnu qemu-user googletest
    xvfb xauth fonts-dejavu-core libxtst-dev
    fonts-league-spartan python3-pil
    valgrind
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
        source "$(dirname "$0")/require-tools.sh"
        require_tool sudo sudo
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
