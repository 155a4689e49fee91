# The client's drawing layer: window, input, drawing, images and audio on GLFW,
# OpenGL 3.3 (through libepoxy), the stb headers and OpenAL.
file(GLOB_RECURSE KORVALE_GFX_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/gfx/*.cpp" "${CMAKE_SOURCE_DIR}/gfx/*.c")
if(KORVALE_GFX_SOURCES)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(KORVALE_GFX_DEPS REQUIRED IMPORTED_TARGET glfw3 epoxy)
    add_library(korvale_gfx STATIC ${KORVALE_GFX_SOURCES})
    target_include_directories(korvale_gfx PUBLIC "${CMAKE_SOURCE_DIR}")
    target_include_directories(korvale_gfx SYSTEM PRIVATE /usr/include/stb)
    target_link_libraries(korvale_gfx PUBLIC PkgConfig::KORVALE_GFX_DEPS Threads::Threads)
    # The audio code needs both: without them the client cannot link.
    find_package(OpenAL REQUIRED)
    pkg_check_modules(KORVALE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
    target_include_directories(korvale_gfx SYSTEM PRIVATE ${OPENAL_INCLUDE_DIR})
    target_link_libraries(korvale_gfx PUBLIC ${OPENAL_LIBRARY} PkgConfig::KORVALE_SNDFILE)
else()
    add_library(korvale_gfx INTERFACE)
    target_include_directories(korvale_gfx INTERFACE "${CMAKE_SOURCE_DIR}")
endif()
