# What ships: the install layout, and the packages CPack makes from it (a .deb on Linux, an
# installer and a portable zip on Windows). Every artefact carries PROJECT_VERSION.
include(GNUInstallDirs)

set(TARVELO_RELEASE_DATE "2026-12-15" CACHE STRING "Date of the release PROJECT_VERSION")
set(TARVELO_LICENSE "LicenseRef-proprietary AND Apache-2.0" CACHE STRING
    "SPDX expression: the app's own licence and the embedded icon font's")
set(TARVELO_CONTACT "Tarvelo <equipo@tarvelo.example>" CACHE STRING "The packages' maintainer")
set(TARVELO_HOMEPAGE "https://tarvelo.example" CACHE STRING "The project's home page")
set(TARVELO_SCREENSHOTS_URL "${TARVELO_HOMEPAGE}/docs" CACHE STRING
    "Where the README's screenshots are published")

if(WIN32)
    install(TARGETS tarvelo_app RUNTIME DESTINATION .)
    include(WindowsFolder) # Qt's DLLs and plugins beside it, the licences, the bill of materials
else()
    install(TARGETS tarvelo_app RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    # The decoder helper, which the app starts: no user runs it.
    install(TARGETS tarvelo_decoder_helper RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tarvelo")
endif()

if(UNIX AND NOT APPLE)
    set(packaging "${PROJECT_SOURCE_DIR}/packaging/linux")
    configure_file("${packaging}/tarvelo.desktop.in"
                   "${PROJECT_BINARY_DIR}/${TARVELO_APP_ID}.desktop" @ONLY)
    configure_file("${packaging}/tarvelo.metainfo.xml.in"
                   "${PROJECT_BINARY_DIR}/${TARVELO_APP_ID}.metainfo.xml" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/${TARVELO_APP_ID}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${PROJECT_BINARY_DIR}/${TARVELO_APP_ID}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    install(FILES "${TARVELO_ICON_DIR}/tarvelo.svg"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
            RENAME "${TARVELO_APP_ID}.svg")
    foreach(side IN LISTS TARVELO_ICON_SIDES)
        install(FILES "${TARVELO_ICON_DIR}/tarvelo-${side}.png"
                DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps"
                RENAME "${TARVELO_APP_ID}.png")
    endforeach()
    install(FILES "${packaging}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tarvelo")

    # Debian wants the changelog and the manual page compressed, reproducibly (gzip -n).
    # The release's date, not the build's.
    execute_process(COMMAND date -u -R -d "${TARVELO_RELEASE_DATE} 12:00"
                    OUTPUT_VARIABLE TARVELO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
    configure_file("${packaging}/changelog.in" "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
    configure_file("${packaging}/tarvelo.1" "${PROJECT_BINARY_DIR}/packaging/tarvelo.1" COPYONLY)
    add_custom_command(
        OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz" "${PROJECT_BINARY_DIR}/packaging/tarvelo.1.gz"
        COMMAND gzip -n -9 -f -k changelog tarvelo.1
        WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/packaging"
        DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog" "${PROJECT_BINARY_DIR}/packaging/tarvelo.1")
    add_custom_target(tarvelo_package_docs ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
                                                       "${PROJECT_BINARY_DIR}/packaging/tarvelo.1.gz")
    install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tarvelo")
    install(FILES "${PROJECT_BINARY_DIR}/packaging/tarvelo.1.gz"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR Tarvelo)
set(CPACK_PACKAGE_CONTACT "${TARVELO_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compra y vende en las tiendas locales de tu zona")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvelo es un mercado local que apoya a los emprendedores de tu zona:
un catálogo de tiendas, el perfil de cada tienda con sus productos y un
formulario para poner un producto a la venta con una foto de tu ordenador.")
set(CPACK_STRIP_FILES ON)

# Debian: dpkg-shlibdeps finds the libraries the binary links; these the app loads at run time.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, qt6-translations-l10n, libssl3, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVELO_HOMEPAGE}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Before the staged files are packed: the .deb's bill of materials is written into them, and the
# Windows packages' bill of materials is held against the advisory table.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebBillOfMaterials.cmake"
                            "${PROJECT_SOURCE_DIR}/cmake/WindowsAdvisories.cmake")
set(CPACK_TARVELO_BOM_TOOL "${PROJECT_SOURCE_DIR}/scripts/bom.py")
set(CPACK_TARVELO_ADVISORIES "${PROJECT_SOURCE_DIR}/packaging/windows/advisories.tsv")

# Windows: an installer (Program Files, a Start-menu shortcut, an uninstaller Windows lists)
# and a zip of the same folder. The installer's first page says where the licences are, and
# the Start menu opens their list.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarvelo)
set(CPACK_PACKAGE_EXECUTABLES tarvelo Tarvelo)
set(CPACK_NSIS_DISPLAY_NAME Tarvelo)
set(CPACK_NSIS_PACKAGE_NAME Tarvelo)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarvelo.exe)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_ICON "${TARVELO_ICON_DIR}/tarvelo.ico")
set(CPACK_NSIS_MUI_UNIICON "${TARVELO_ICON_DIR}/tarvelo.ico")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_DEFINES "Target amd64-unicode") # a 64-bit installer for the 64-bit app
if(WIN32)
    set(CPACK_PACKAGE_FILE_NAME "Tarvelo-${PROJECT_VERSION}-win64")
    # The installer reads a text page as UTF-8 only after a byte-order mark.
    string(ASCII 239 187 191 utf8_mark)
    file(READ "${PROJECT_SOURCE_DIR}/packaging/windows/licencias.txt" page)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${PROJECT_SOURCE_DIR}/packaging/windows/licencias.txt")
    string(REPLACE "\n" "\r\n" page "${page}")
    file(WRITE "${PROJECT_BINARY_DIR}/packaging/licencias.txt" "${utf8_mark}${page}")
    set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_BINARY_DIR}/packaging/licencias.txt")
    set(CPACK_NSIS_MENU_LINKS "licenses/README.txt" "Licencias de Tarvelo")
endif()

include(CPack)
