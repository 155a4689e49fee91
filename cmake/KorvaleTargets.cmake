# korvale_library(NAME DIRS dir... [DEPS lib...] [EXCLUDE file...])
# Collects every .cpp of the given source folders (except an entry point main.cpp)
# into one static library; a folder with no sources yet gives an interface library
# so that the targets that depend on it still configure.
function(korvale_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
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
        korvale_precompile(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    endif()
endfunction()

# korvale_test(FOLDER LIBS lib... [PROPERTIES key value...]): one test program per source
# folder under tests/; PROPERTIES are added to every discovered test, soak tests too.
# Long-running *_soak_test.cpp files go into a second program whose tests carry the
# ctest label "soak" (select with -L soak, leave out with -LE soak).
function(korvale_test folder)
    cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
    set(soak ${found})
    list(FILTER soak INCLUDE REGEX "_soak_test\\.cpp$")
    list(FILTER found EXCLUDE REGEX "_soak_test\\.cpp$")
    # Listing a program's tests is a hang guard only: a sanitized program listing its
    # tests on a machine busy with other work can take far longer than the default 5 s.
    set(discovery_timeout 600)
    if(found)
        set(target "korvale_${folder}_tests")
        add_executable(${target} ${found})
        target_link_libraries(${target} PRIVATE korvale_test_support ${ARG_LIBS} GTest::gtest GTest::gtest_main)
        korvale_precompile(${target} HEADERS <gtest/gtest.h>)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
            PROPERTIES ENVIRONMENT "KORVALE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data" ${ARG_PROPERTIES})
    endif()
    if(soak)
        set(target "korvale_${folder}_soak_tests")
        add_executable(${target} ${soak})
        target_link_libraries(${target} PRIVATE korvale_test_support ${ARG_LIBS} GTest::gtest GTest::gtest_main)
        korvale_precompile(${target} HEADERS <gtest/gtest.h>)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
            PROPERTIES LABELS soak TIMEOUT 600 ENVIRONMENT "KORVALE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
            ${ARG_PROPERTIES})
    endif()
endfunction()
