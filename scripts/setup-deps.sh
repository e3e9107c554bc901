#!/bin/bash
# Cross-builds the libraries Debian does not package for mingw-w64 (bzip2, libjpeg-turbo, OpenJPEG, Crypto++)
# as static x86_64 libraries from Debian's own source packages, into a cached prefix keyed by their versions.
# The sources are fetched with a private apt configuration (deb-src entries derived from the system's
# sources, own lists and cache); the system's apt configuration is never changed.
#
# Usage: setup-deps.sh                 build the prefix unless it is cached
#        setup-deps.sh --print-prefix  print the prefix (exit 1 when it is not built yet)
# Environment: VI_DEPS_CACHE overrides the cache folder.
set -euo pipefail

self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
triple=x86_64-w64-mingw32

# Debian source package and the native -dev package built from it (its installed version pins the source).
sources=(bzip2:libbz2-dev libjpeg-turbo:libjpeg62-turbo-dev openjpeg2:libopenjp2-7-dev libcrypto++:libcrypto++-dev)

cache_root() {
    if [ -n "${VI_DEPS_CACHE:-}" ]; then
        echo "$VI_DEPS_CACHE"
    elif mkdir -p /var/cache/vi-divedi 2>/dev/null && [ -w /var/cache/vi-divedi ]; then
        echo /var/cache/vi-divedi
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/vi-divedi"
    fi
}

root="$(cache_root)"
mkdir -p "$root"

# --- private apt configuration (only used when a version is unknown or a source must be fetched)
apt_dir=""
apt_opts=()
work=""
cleanup() { rm -rf ${apt_dir:+"$apt_dir"} ${work:+"$work"}; }
trap cleanup EXIT

apt_prepare() {
    [ -n "$apt_dir" ] && return
    apt_dir="$(mktemp -d "$root/.apt.XXXXXX")"
    apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
              -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
    [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local f n=0
    # deb822 files: every stanza becomes a deb-src stanza.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
        n=$((n + 1))
    done
    # One-line entries: "deb ..." becomes "deb-src ...".
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' \
            >"$apt_dir/sources.list.d/$(basename "$f" .list)-src.list" || true
        n=$((n + 1))
    done
    [ $n -gt 0 ] || { echo "setup-deps: no apt sources found under /etc/apt" >&2; exit 1; }
    echo "setup-deps: apt-get update (private deb-src lists)" >&2
    # A third-party repository without sources fails its part of the update; Debian's lists still load.
    apt-get "${apt_opts[@]}" -qq update >&2 || echo "setup-deps: apt-get update reported errors" >&2
}

# Sets versions to "source=version" words: the source version of the installed native -dev package, or the
# newest source version in the archive when that package is not installed.
versions=""
for entry in "${sources[@]}"; do
    src="${entry%%:*}" dev="${entry#*:}"
    ver="$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null || true)"
    if [ -z "$ver" ]; then
        apt_prepare
        ver="$(apt-cache "${apt_opts[@]}" showsrc "$src" 2>/dev/null | sed -n 's/^Version: //p' | sort -V |
            tail -n 1)"
        [ -n "$ver" ] || { echo "setup-deps: no source package $src in the archive" >&2; exit 1; }
    fi
    versions+="$src=$ver "
done
toolchain_id="$(dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev 2>/dev/null || true)"
key="$(printf '%s\n%s\n' "$versions" "$toolchain_id" | cat - "$self" | sha256sum | cut -c1-16)"
prefix="$root/mingw-deps-$key"

if [ "${1:-}" = "--print-prefix" ]; then
    echo "$prefix"
    [ -f "$prefix/VERSIONS" ]
    exit
fi

if [ -f "$prefix/VERSIONS" ]; then
    echo "setup-deps: cached $prefix"
    exit 0
fi

# One builder at a time per cache; the loser of a race finds the winner's prefix.
exec 9>"$root/.lock"
flock 9
if [ -f "$prefix/VERSIONS" ]; then
    echo "setup-deps: cached $prefix"
    exit 0
fi
rm -rf "$root"/.build.* # left by an interrupted run (we hold the lock)

for tool in $triple-gcc-posix $triple-g++-posix $triple-ar $triple-ranlib cmake make dpkg-source; do
    command -v "$tool" >/dev/null || { echo "setup-deps: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done

work="$(mktemp -d "$root/.build.XXXXXX")"
stage="$work/prefix"
mkdir -p "$work/src" "$work/logs" "$stage/include" "$stage/lib"
jobs="$(nproc)"
start=$SECONDS

# Runs a build step quietly; on failure prints the end of its log.
step() {
    local name="$1"; shift
    if ! "$@" >>"$work/logs/$name.log" 2>&1; then
        echo "setup-deps: $name failed; end of its log:" >&2
        tail -n 40 "$work/logs/$name.log" >&2
        exit 1
    fi
}

echo "setup-deps: building $versions for $triple into $prefix"
# --- fetch and unpack the sources (Debian's patches applied by dpkg-source)
apt_prepare
cd "$work/src"
fetched=""
for entry in $versions; do
    src="${entry%%=*}" ver="${entry#*=}"
    if ! apt-get "${apt_opts[@]}" -qq source --download-only "$src=$ver" >>"$work/logs/fetch.log" 2>&1; then
        echo "setup-deps: $src $ver is no longer in the archive; taking the newest source" >&2
        step fetch apt-get "${apt_opts[@]}" -qq source --download-only "$src"
    fi
done
# apt checked the files against the signed Sources index, so dpkg-source need not check signatures.
for dsc in *.dsc; do
    step unpack dpkg-source --no-check -x "$dsc"
    fetched+="$(sed -n 's/^Source: //p' "$dsc") $(sed -n 's/^Version: //p' "$dsc")"$'\n'
done
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
cmake_lib() {
    local name="$1" dir="$2"; shift 2
    step "$name" cmake -S "$dir" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR="$stage/lib" \
        -DCMAKE_INSTALL_INCLUDEDIR="$stage/include" "$@"
    step "$name" cmake --build "$work/build-$name" -j"$jobs"
    step "$name" cmake --install "$work/build-$name"
}

# --- the four builds run side by side; each writes its own part of the stage prefix
build_bzip2() {
    local d; d="$(srcdir bzip2)"
    step bzip2 make -C "$d" -j"$jobs" libbz2.a CC=$triple-gcc-posix AR=$triple-ar RANLIB=$triple-ranlib \
        CFLAGS="-O2 -D_FILE_OFFSET_BITS=64"
    cp "$d/bzlib.h" "$stage/include/" && cp "$d/libbz2.a" "$stage/lib/"
}
build_jpeg() {
    cmake_lib jpeg "$(srcdir libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF
}
build_openjpeg() {
    cmake_lib openjpeg "$(srcdir openjpeg2)" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOC=OFF
}
build_cryptopp() {
    local d; d="$(srcdir libcrypto++)"
    step cryptopp make -C "$d" -j"$jobs" static CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib \
        CXXFLAGS="-DNDEBUG -O2 -D_WIN32_WINNT=0x0601"
    mkdir -p "$stage/include/cryptopp"
    cp "$d"/*.h "$stage/include/cryptopp/"
    cp "$d"/libcrypto*.a "$stage/lib/libcryptopp.a"
}

pids=()
for b in build_bzip2 build_jpeg build_openjpeg build_cryptopp; do
    $b &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || { echo "setup-deps: a build failed" >&2; exit 1; }

for f in include/bzlib.h lib/libbz2.a include/jpeglib.h lib/libjpeg.a include/openjpeg-2.5/openjpeg.h \
    lib/libopenjp2.a include/cryptopp/md5.h lib/libcryptopp.a; do
    [ -f "$stage/$f" ] || { echo "setup-deps: $f was not installed" >&2; exit 1; }
done
rm -rf "$stage/bin" "$stage/share/man" "$stage/share/doc"
printf '%s' "$fetched" >"$stage/VERSIONS"

# Publish atomically: the prefix exists complete or not at all.
mv -T "$stage" "$prefix"
echo "setup-deps: built $prefix in $((SECONDS - start)) s"
