#!/usr/bin/env bash
# A clang tree with precompiled headers hits the compiler cache in a clone in another
# folder: a small project built as the clang tree builds (this source's launcher and
# precompiled-header settings) in two folders of different lengths, sharing one cache,
# gives the second clone's object from the cache, and its precompiled header its own;
# a header that precompiles more changes the checksum its users are keyed by, and its
# user compiles again.
# Usage: precompiled_header_cache_test.sh <source root>
# Exits 77 (skipped) where clang 14 or the compiler cache is missing.
set -euo pipefail
root="$(cd "$1" && pwd)"
for tool in clang++-14 ccache cmake ninja; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/check_helpers.sh"
export CCACHE_DIR="$scratch/cache" CCACHE_NOHASHDIR=true
unset CCACHE_DISABLE CCACHE_RECACHE

# make_clone <folder> <headers>: the project, precompiling <headers> for its one file.
make_clone() {
    mkdir -p "$1"
    cat >"$1/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(probe CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_COMPILER_LAUNCHER "$root/cmake/compiler_launcher.sh" ccache)
include("$root/cmake/Precompiled.cmake")
add_library(probe STATIC probe.cpp)
korvale_precompile(probe HEADERS $2)
korvale_share_precompiled_headers()
EOF
    printf '#include <vector>\nint probe() { return static_cast<int>(std::vector<int>(3).size()); }\n' >"$1/probe.cpp"
}
# build <folder>: builds it, leaving in hits and misses how many compiles the cache
# answered and how many it missed.
build() {
    hits=0 misses=0
    ccache -z >/dev/null
    if ! (cd "$1" && export CCACHE_BASEDIR="$1" && cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
        -DKORVALE_PRECOMPILED_HEADERS=ON >/dev/null && cmake --build build) >"$1.log" 2>&1; then
        fail "the project in $1 did not build: $(tail -n 5 "$1.log")"
        return
    fi
    read -r hits misses < <(ccache --print-stats | awk '$1 == "direct_cache_hit" { hits = $2 }
        $1 == "cache_miss" { misses = $2 } END { print hits + 0, misses + 0 }')
}
sum_of() {
    cat "$1"/build/CMakeFiles/probe.dir/cmake_pch.hxx.pch.sum 2>/dev/null || echo "none"
}

make_clone "$scratch/a" "<string>"
make_clone "$scratch/another clone folder" "<string>"
make_clone "$scratch/b" "<string> <deque>"

build "$scratch/a"
[ "$hits" -eq 0 ] || fail "the first build found $hits compiles in an empty cache"
first_sum="$(sum_of "$scratch/a")"
[ "$first_sum" != none ] || fail "no checksum beside the precompiled header"

build "$scratch/another clone folder"
[ "$misses" -eq 0 ] || fail "the same project in another folder missed the cache $misses times ($hits hits)"
[ "$first_sum" = "$(sum_of "$scratch/another clone folder")" ] ||
    fail "the checksums differ between folders: $first_sum and $(sum_of "$scratch/another clone folder")"

# The second clone's header names its own folder: with the first clone gone, a file
# compiled again without the cache still reads it.
rm -rf "$scratch/a"
rm -f "$scratch/another clone folder/build/CMakeFiles/probe.dir/probe.cpp.o"
(cd "$scratch/another clone folder" && CCACHE_DISABLE=1 cmake --build build >"$scratch/again.log" 2>&1) ||
    fail "the second clone compiles no more once the first is gone: $(grep -m 1 error "$scratch/again.log")"

build "$scratch/b"
[ "$(sum_of "$scratch/b")" != "$first_sum" ] || fail "a header that precompiles more has the same checksum"
[ "$misses" -eq 1 ] || fail "with another precompiled header $misses compiles missed the cache, not its one user"

end_checks "precompiled headers: a clone in another folder takes its objects from the cache"
