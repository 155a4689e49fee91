# Each target's files compiled in batches, several to one compiler run: on a small
# machine a cold build otherwise spends most of its time parsing the same headers again
# for every file, precompiled or not. Off by default: a build of single files (this one
# on a larger machine) proves that every file includes what it uses. The test script
# turns it on for the main tree on a small machine and for both sanitizer trees on every
# machine, so that a file whose file-local names clash with another's fails every CI run,
# not only a small machine's.
option(KORVALE_UNITY_BUILD "Compile each target's files in batches" OFF)
set(KORVALE_UNITY_BATCH_SIZE 8 CACHE STRING "Files in each batch of a batched build")
if(KORVALE_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KORVALE_UNITY_BATCH_SIZE})
    # In a batch every file but the first counts as a header, and GCC then warns of each
    # class whose member's type is file-local, which is sound in a file of its own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
endif()

# korvale_unity_exclusions(): the files listed in cmake/unity-alone.txt are compiled on
# their own in every folder that builds targets. Call it once every folder is added.
function(korvale_unity_exclusions)
    if(NOT KORVALE_UNITY_BUILD)
        return()
    endif()
    file(STRINGS "${CMAKE_SOURCE_DIR}/cmake/unity-alone.txt" lines)
    set(files "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line AND NOT line MATCHES "^#")
            list(APPEND files "${CMAKE_SOURCE_DIR}/${line}")
        endif()
    endforeach()
    get_directory_property(folders DIRECTORY "${CMAKE_SOURCE_DIR}" SUBDIRECTORIES)
    set_source_files_properties(${files} DIRECTORY "${CMAKE_SOURCE_DIR}" ${folders}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
