# The paths the tests and benchmarks read and start (the source tree, the assets folder,
# the programs), in one generated source per build tree. As compile definitions they
# would differ between two clones of the repository, and every file compiled with them
# would miss the compiler cache in a clone in another folder.
set(KORVALE_HOSTING_TEST_ROOT "${CMAKE_BINARY_DIR}/tests/hosting-runs")
foreach(program korvale korvale_server korvale_assetgen)
    set(korvale_path_${program} "")
    if(TARGET ${program})
        set(korvale_path_${program} "$<TARGET_FILE:${program}>")
    endif()
endforeach()
configure_file("${CMAKE_SOURCE_DIR}/cmake/build_paths.cpp.in" "${CMAKE_BINARY_DIR}/build_paths.cpp.in" @ONLY)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/build_paths.cpp" INPUT "${CMAKE_BINARY_DIR}/build_paths.cpp.in")
add_library(korvale_build_paths STATIC "${CMAKE_BINARY_DIR}/build_paths.cpp")
target_include_directories(korvale_build_paths PUBLIC "${CMAKE_SOURCE_DIR}")
# Tests that start the dedicated server are left out of a tree that builds none; the
# definition holds no path, so it is the same in every clone.
if(TARGET korvale_server)
    target_compile_definitions(korvale_build_paths INTERFACE KORVALE_HAS_SERVER_PROGRAM)
endif()
