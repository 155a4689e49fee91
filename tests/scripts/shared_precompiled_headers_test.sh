#!/usr/bin/env bash
# Targets with the same compile settings share one precompiled header, and a target
# whose settings differ makes its own: a small project of six libraries, configured and
# built with each compiler at hand. Two share; one takes a definition from what it links,
# one gets an option after asking for its header, one precompiles more, one is defined
# in another folder: each of those makes its own. The build treats an unusable header as
# an error (GCC's -Winvalid-pch with -Werror; clang refuses one by itself).
# Usage: shared_precompiled_headers_test.sh <source root>
set -euo pipefail
root="$(cd "$1" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/check_helpers.sh"

project="$scratch/project"
mkdir -p "$project/sub"
cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(probe CXX)
set(CMAKE_CXX_STANDARD 20)
add_compile_options(-Werror)
include("$root/cmake/Precompiled.cmake")
foreach(name same other flagged late more)
    add_library(\${name} STATIC \${name}.cpp)
endforeach()
korvale_precompile(same HEADERS <string>)
korvale_precompile(other HEADERS <string>)
add_library(flag INTERFACE)
target_compile_definitions(flag INTERFACE PROBE_FLAG=1)
target_link_libraries(flagged PUBLIC flag)
korvale_precompile(flagged HEADERS <string>)
korvale_precompile(late HEADERS <string>)
target_compile_options(late PRIVATE -O1)
korvale_precompile(more HEADERS <string> <deque>)
add_subdirectory(sub)
korvale_share_precompiled_headers()
EOF
cat >"$project/sub/CMakeLists.txt" <<EOF
add_library(elsewhere STATIC elsewhere.cpp)
korvale_precompile(elsewhere HEADERS <string>)
EOF
for name in same other flagged late more sub/elsewhere; do
    printf '#include <string>\nint %s() { return static_cast<int>(std::string("abc").size()); }\n' \
        "$(basename "$name")" >"$project/$name.cpp"
done

# check <compiler>: configures and builds the project with it and checks who makes a header.
check() {
    local compiler="$1" build="$scratch/build-$1"
    if ! cmake -S "$project" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DKORVALE_PRECOMPILED_HEADERS=ON >"$build.log" 2>&1; then
        fail "$compiler: the project did not configure: $(tail -n 5 "$build.log")"
        return
    fi
    local makers
    makers="$(grep -oE '^build [^:]*/([a-z]+)\.dir/cmake_pch\.hxx\.(gch|pch):' "$build/build.ninja" |
        sed -E 's|.*/([a-z]+)\.dir/.*|\1|' | sort | tr '\n' ' ')"
    [ "$makers" = "elsewhere flagged late more same " ] ||
        fail "$compiler: the headers are made for: $makers; expected elsewhere flagged late more same"
    grep -A 3 -E '^build [^:]*other\.dir/other\.cpp\.o:' "$build/build.ninja" | grep -q 'same\.dir/cmake_pch' ||
        fail "$compiler: other.cpp does not use the header made for same"
    if ! cmake --build "$build" >"$build.build.log" 2>&1; then
        fail "$compiler: the project did not build: $(grep -m 3 -E 'error|warning' "$build.build.log")"
    fi
}
check g++
if command -v clang++-14 >/dev/null; then
    check clang++-14
fi

end_checks "precompiled headers: one per set of compile settings"
