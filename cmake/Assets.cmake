# The client's assets folder, <build>/assets beside the korvale executable: pictures
# and sounds written by the generator in assets/generate, the UI fonts fetched and
# checked by scripts/install-deps, and the shader sources of assets/shaders.

set(KORVALE_ASSETS_DIR "${CMAKE_BINARY_DIR}/assets")

file(GLOB KORVALE_ASSETGEN_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/generate/*.cpp")
list(FILTER KORVALE_ASSETGEN_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(korvale_assetgen_lib STATIC ${KORVALE_ASSETGEN_SOURCES})
target_include_directories(korvale_assetgen_lib PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(korvale_assetgen_lib PUBLIC korvale_gfx)
add_executable(korvale_assetgen "${CMAKE_SOURCE_DIR}/assets/generate/main.cpp")
target_link_libraries(korvale_assetgen PRIVATE korvale_assetgen_lib)

set(KORVALE_ASSETGEN_STAMP "${CMAKE_BINARY_DIR}/assetgen.stamp")
add_custom_command(
    OUTPUT "${KORVALE_ASSETGEN_STAMP}"
    COMMAND korvale_assetgen "${KORVALE_ASSETS_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${KORVALE_ASSETGEN_STAMP}"
    DEPENDS korvale_assetgen
    COMMENT "Generating the client's pictures and sounds"
    VERBATIM)

# Shader sources are copied as they are.
file(GLOB KORVALE_SHADER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/shaders/*")
set(KORVALE_SHADER_COPIES "")
foreach(source IN LISTS KORVALE_SHADER_SOURCES)
    get_filename_component(name "${source}" NAME)
    set(copy "${KORVALE_ASSETS_DIR}/shaders/${name}")
    add_custom_command(
        OUTPUT "${copy}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KORVALE_ASSETS_DIR}/shaders"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${source}" "${copy}"
        DEPENDS "${source}"
        VERBATIM)
    list(APPEND KORVALE_SHADER_COPIES "${copy}")
endforeach()

# Where scripts/install-deps leaves the checked fonts: $KORVALE_ASSET_CACHE, the system
# cache (install-deps run as root) or the user's cache; the first that holds them is
# used, looked up at build time so that fonts fetched after configuring are found.
# -DKORVALE_FONT_DIR=... names the folder instead.
if(KORVALE_FONT_DIR)
    set(korvale_font_dirs "${KORVALE_FONT_DIR}")
else()
    set(korvale_font_dirs "")
    if(NOT "$ENV{KORVALE_ASSET_CACHE}" STREQUAL "")
        list(APPEND korvale_font_dirs "$ENV{KORVALE_ASSET_CACHE}/fonts")
    endif()
    list(APPEND korvale_font_dirs "/var/cache/korvale-assets/fonts")
    if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        list(APPEND korvale_font_dirs "$ENV{XDG_CACHE_HOME}/korvale-assets/fonts")
    elseif(NOT "$ENV{HOME}" STREQUAL "")
        list(APPEND korvale_font_dirs "$ENV{HOME}/.cache/korvale-assets/fonts")
    endif()
endif()
string(REPLACE ";" "|" korvale_font_dirs "${korvale_font_dirs}")

# Runs on every build: it only hashes two small files, and notices fonts fetched
# after the build was configured.
add_custom_target(korvale_fonts
    COMMAND "${CMAKE_COMMAND}" "-DFONT_DIRS=${korvale_font_dirs}"
            "-DCHECKSUMS=${CMAKE_SOURCE_DIR}/assets/fonts/fonts.sha256"
            "-DOUTPUT_DIR=${KORVALE_ASSETS_DIR}/fonts"
            -P "${CMAKE_SOURCE_DIR}/cmake/CopyFonts.cmake"
    COMMENT "Checking and copying the UI fonts"
    VERBATIM)

add_custom_target(korvale_assets ALL DEPENDS "${KORVALE_ASSETGEN_STAMP}" ${KORVALE_SHADER_COPIES})
add_dependencies(korvale_assets korvale_fonts)
if(TARGET korvale)
    add_dependencies(korvale korvale_assets)
endif()
