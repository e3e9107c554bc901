#!/bin/bash
# Installs everything the build and the tests need on a fresh Debian machine. Safe to run again: it only
# installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

packages=(
    cmake make g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev
    g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    wine64 xvfb xauth fp-utils imagemagick x11-apps xdotool
    # Wine's own recommendations that matter here (installed without recommends): the wine command, GL for
    # Direct3D, the X extensions winex11 loads, fonts.
    wine libgl1 libgl1-mesa-dri libglx-mesa0 fonts-wine libxrender1 libxcursor1 libxrandr2 libxi6 libxinerama1
    libxcomposite1 libxxf86vm1 libxfixes3 libgnutls30
    zlib1g-dev libbz2-dev libjpeg62-turbo-dev libopenjp2-7-dev libcrypto++-dev
    # unpacking Debian source packages (scripts/setup-deps.sh)
    dpkg-dev xz-utils bzip2
)
# dpkg-query and grep fail when a package is unknown or none is installed yet: that is an answer, not an error.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev}${Package} ' "${packages[@]}" 2>/dev/null |
    grep -o 'ii [^ ]*' | cut -c4- | tr '\n' ' ' || true) "
missing=()
for p in "${packages[@]}"; do
    [[ "$installed" == *" $p "* ]] || missing+=("$p")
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
