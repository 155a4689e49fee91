# The licences of the libraries the programs ship with, <build>/licenses beside the
# executables: the hosting manager's export package copies this folder whole. Each
# text is the system's own copyright file of the library's package; the UI fonts'
# licence comes with them (assets/fonts, scripts/install-deps).

set(KORVALE_LICENSES_DIR "${CMAKE_BINARY_DIR}/licenses")
set(korvale_licensed_packages libglfw3 libepoxy0 libopenal1 libsndfile1 libstb0)
set(korvale_license_copies "")
foreach(package IN LISTS korvale_licensed_packages)
    set(source "/usr/share/doc/${package}/copyright")
    if(EXISTS "${source}")
        set(copy "${KORVALE_LICENSES_DIR}/${package}.txt")
        add_custom_command(
            OUTPUT "${copy}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${KORVALE_LICENSES_DIR}"
            COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${source}" "${copy}"
            DEPENDS "${source}"
            VERBATIM)
        list(APPEND korvale_license_copies "${copy}")
    endif()
endforeach()
add_custom_target(korvale_licenses ALL DEPENDS ${korvale_license_copies}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${KORVALE_LICENSES_DIR}")
