# Standard headers that most files include, parsed once per target instead of once per
# file: on a cold build, parsing the standard library and the test framework again for
# every file was the larger part of the compile time. Only standard and framework
# headers go in, so a file still has to include what it uses from the project.
# Off by default, for two reasons. GCC 12 loses the system-header mark of what it reads
# back from a precompiled header: its known -Warray-bounds false positives inside
# libstdc++'s string code then surface in our files (153 in a full build). And clang
# stamps the time into its precompiled header, so the compiler cache never finds an
# object built with one in another build: the clang trees (sanitizers, fuzzers) would
# compile cold on every run instead of taking a minute from the cache.
option(KORVALE_PRECOMPILED_HEADERS "Precompile the standard headers of each target" OFF)

set(KORVALE_STANDARD_HEADERS
    <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstring> <filesystem> <fstream> <functional>
    <limits> <map> <memory> <numbers> <optional> <ostream> <set> <sstream> <stdexcept> <string> <string_view>
    <system_error> <utility> <vector>)

# korvale_precompile(TARGET [HEADERS header...]): the standard headers and any further
# framework headers (the test or benchmark framework) precompiled for TARGET's C++ files.
function(korvale_precompile target)
    cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
    if(NOT KORVALE_PRECOMPILED_HEADERS)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${KORVALE_STANDARD_HEADERS} ${ARG_HEADERS})
endfunction()
