# korvale_library(NAME DIRS dir... [DEPS lib...] [PRECOMPILE header...])
# Collects every .cpp of the given source folders (except an entry point main.cpp)
# into one static library; a folder with no sources yet gives an interface library
# so that the targets that depend on it still configure. PRECOMPILE: the project header
# most of its files include (cmake/Precompiled.cmake).
function(korvale_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRECOMPILE" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
        list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
        korvale_precompile(${name} PROJECT ${ARG_PRECOMPILE})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    endif()
endfunction()

# Test programs (by folder) that a tree runs as a few ctest tests, each a shard of the
# program's tests in one process, instead of one process per test: under the sanitizers
# a start costs about half a second, more than most of these programs' tests take.
set(KORVALE_SHARDED_TEST_PROGRAMS "" CACHE STRING "Test folders run in shards, not one process per test")
set(KORVALE_TEST_SHARDS 8 CACHE STRING "Shards of each sharded test program")

# korvale_test_shards(TARGET ENVIRONMENT [key value...]): TARGET's tests as
# KORVALE_TEST_SHARDS ctest tests, TARGET_shard_K, with the environment and the given
# test properties.
function(korvale_test_shards target environment)
    math(EXPR last "${KORVALE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
        set(name "${target}_shard_${shard}")
        add_test(NAME ${name} COMMAND ${target})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT
            "${environment};GTEST_TOTAL_SHARDS=${KORVALE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
        if(ARGN)
            set_tests_properties(${name} PROPERTIES ${ARGN})
        endif()
    endforeach()
endfunction()

# korvale_test(FOLDER LIBS lib... [PROPERTIES key value...] [PRECOMPILE header...]): one
# test program per source folder under tests/; PROPERTIES are added to every discovered
# test, soak tests too; PRECOMPILE as for korvale_library.
# Each test carries its folder's name as a ctest label (select with -L '^net$'), so that
# a pass can run the tests of some programs only and build no others. Long-running
# *_soak_test.cpp files go into a second program whose tests carry the label "soak"
# instead (select with -L soak, leave out with -LE soak).
function(korvale_test folder)
    cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES;PRECOMPILE" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
    set(soak ${found})
    list(FILTER soak INCLUDE REGEX "_soak_test\\.cpp$")
    list(FILTER found EXCLUDE REGEX "_soak_test\\.cpp$")
    # Listing a program's tests is a hang guard only: a sanitized program listing its
    # tests on a machine busy with other work can take far longer than the default 5 s.
    set(discovery_timeout 600)
    # Every test finds the shared test data through the environment.
    set(environment "KORVALE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
    if(found)
        set(target "korvale_${folder}_tests")
        add_executable(${target} ${found})
        target_link_libraries(${target} PRIVATE korvale_test_support ${ARG_LIBS} GTest::gtest GTest::gtest_main)
        korvale_precompile(${target} HEADERS <gtest/gtest.h> PROJECT ${ARG_PRECOMPILE})
        if(folder IN_LIST KORVALE_SHARDED_TEST_PROGRAMS)
            korvale_test_shards(${target} "${environment}" LABELS ${folder} ${ARG_PROPERTIES})
        else()
            gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
                PROPERTIES LABELS ${folder} ENVIRONMENT "${environment}" ${ARG_PROPERTIES})
        endif()
    endif()
    if(soak)
        set(target "korvale_${folder}_soak_tests")
        add_executable(${target} ${soak})
        target_link_libraries(${target} PRIVATE korvale_test_support ${ARG_LIBS} GTest::gtest GTest::gtest_main)
        korvale_precompile(${target} HEADERS <gtest/gtest.h> PROJECT ${ARG_PRECOMPILE})
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
            PROPERTIES LABELS soak TIMEOUT 600 ENVIRONMENT "${environment}"
            ${ARG_PROPERTIES})
    endif()
endfunction()
