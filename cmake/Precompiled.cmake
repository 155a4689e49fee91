# Standard headers that most files include, parsed once for all the targets with the same
# compile settings instead of once per file: on a cold build, parsing the standard library
# and the test framework again for every file was the larger part of the compile time.
# Only standard and framework headers go in, so a file still has to include what it uses
# from the project.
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
# KORVALE_PRECOMPILED_PROJECT_HEADERS is on. The header is given out at the end of the
# configuration (korvale_share_precompiled_headers), once the target's flags are final.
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
    set_property(TARGET ${target} PROPERTY KORVALE_PRECOMPILE ${KORVALE_STANDARD_HEADERS} ${ARG_HEADERS} ${project})
    set_property(GLOBAL APPEND PROPERTY KORVALE_PRECOMPILED_TARGETS ${target})
endfunction()

# What decides whether a header precompiled for one target is valid in another's files:
# the folder that defined it (tests and benchmarks get their own flags there), its
# headers, and the compile options, definitions and features it has or takes from what
# it links. Both compilers refuse a header made with other macros or language options:
# GCC parses the headers again instead (and warns: -Winvalid-pch), clang fails.
function(korvale_compile_settings target out)
    get_target_property(settings ${target} KORVALE_PRECOMPILE)
    foreach(property SOURCE_DIR COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FEATURES COMPILE_FLAGS)
        get_target_property(value ${target} ${property})
        list(APPEND settings "${property}=${value}")
    endforeach()
    get_target_property(queue ${target} LINK_LIBRARIES)
    set(seen "")
    while(queue)
        list(POP_FRONT queue linked)
        # Not a target: a library file, a linker flag or a link-only dependency, none of
        # which reaches the compiler.
        if(NOT TARGET "${linked}" OR linked IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${linked})
        foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_FEATURES)
            get_target_property(value ${linked} ${property})
            if(value)
                list(APPEND settings "${linked}.${property}=${value}")
            endif()
        endforeach()
        get_target_property(next ${linked} INTERFACE_LINK_LIBRARIES)
        if(next)
            list(APPEND queue ${next})
        endif()
    endwhile()
    list(SORT settings)
    set(${out} "${settings}" PARENT_SCOPE)
endfunction()

# Gives every target that asked for one its precompiled header: the first target of
# each set of compile settings makes it, and the rest use that one. Each header took
# five to ten seconds to make, about forty times in a tree, most of them the same.
# Called once every target is defined, so that the options a folder adds to its targets
# after creating them are part of the settings.
function(korvale_share_precompiled_headers)
    get_property(targets GLOBAL PROPERTY KORVALE_PRECOMPILED_TARGETS)
    foreach(target IN LISTS targets)
        korvale_compile_settings(${target} settings)
        string(SHA1 key "${settings}")
        get_property(maker GLOBAL PROPERTY KORVALE_PRECOMPILED_BY_${key})
        if(maker)
            target_precompile_headers(${target} REUSE_FROM ${maker})
        else()
            get_target_property(headers ${target} KORVALE_PRECOMPILE)
            target_precompile_headers(${target} PRIVATE ${headers})
            set_property(GLOBAL PROPERTY KORVALE_PRECOMPILED_BY_${key} ${target})
        endif()
    endforeach()
endfunction()
