#!/bin/bash
# Installs everything the build and the tests need on a fresh Debian machine. Safe to run again: it only
# installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

packages=(
    cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev
    g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    wine64 xvfb xauth fp-utils imagemagick x11-apps
    zlib1g-dev libbz2-dev libjpeg62-turbo-dev libopenjp2-7-dev libcrypto++-dev
    dpkg-dev nasm
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Cross-built libraries for the Windows executable, cached by version.
if [ -x "$here/setup-deps.sh" ]; then
    "$here/setup-deps.sh"
fi
