# Standard headers that most files include, parsed once per target instead of once per
# file: on a cold build, parsing the standard library and the test framework again for
# every file was the larger part of the compile time. Only standard and framework
# headers go in, so a file still has to include what it uses from the project.
# Off by default: GCC 12 loses the system-header mark of what it reads back from a
# precompiled header, and its known -Warray-bounds false positives inside libstdc++'s
# string code then surface in our files (153 in a full build). The clang tree turns it
# on (about half of its compile time). A clang header holds its build folder's paths and
# the time it was made; the compiler cache keys its users by a checksum of what it was
# made from instead (cmake/compiler_launcher.sh), so that a clone in another folder still
# finds them.
option(KORVALE_PRECOMPILED_HEADERS "Precompile the standard headers of each target" OFF)
# The test script turns it on for GCC too (the ThreadSanitizer tree, and the main tree on
# a small machine), where it takes a quarter off a cold build: the false positives above
# come from -Warray-bounds and the string-operation warnings, which such a build
# therefore leaves out; a build without precompiled headers (the default) still reports
# them.
if(KORVALE_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# The project header that most of a target's files include (the App's, or the World's)
# can be precompiled as well: parsing it is most of what such a file costs once the
# standard headers are precompiled. The test script turns it on with the option above
# (the ThreadSanitizer tree, and the main tree on a small machine); a build without it
# still proves that every file includes it where used.
option(KORVALE_PRECOMPILED_PROJECT_HEADERS "Also precompile each target's most included project header" OFF)

set(KORVALE_STANDARD_HEADERS
    <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstring> <filesystem> <fstream> <functional>
    <limits> <map> <memory> <numbers> <optional> <ostream> <set> <sstream> <stdexcept> <string> <string_view>
    <system_error> <utility> <vector>)

# korvale_precompile(TARGET [HEADERS header...] [PROJECT header...]): the standard headers
# and any further framework headers (the test or benchmark framework) precompiled for
# TARGET's C++ files; the PROJECT headers (paths from the source root) too when
# KORVALE_PRECOMPILED_PROJECT_HEADERS is on.
function(korvale_precompile target)
    cmake_parse_arguments(ARG "" "" "HEADERS;PROJECT" ${ARGN})
    if(NOT KORVALE_PRECOMPILED_HEADERS)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    set(project "")
    if(KORVALE_PRECOMPILED_PROJECT_HEADERS)
        foreach(header IN LISTS ARG_PROJECT)
            list(APPEND project "\"${header}\"")
        endforeach()
    endif()
    target_precompile_headers(${target} PRIVATE ${KORVALE_STANDARD_HEADERS} ${ARG_HEADERS} ${project})
endfunction()
