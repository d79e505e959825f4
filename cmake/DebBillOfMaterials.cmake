# Run by CPack after it stages the .deb's files (CPACK_PRE_BUILD_SCRIPTS): writes the package's
# bill of materials into its doc folder. Its components are the Debian packages the .deb depends
# on: those dpkg-shlibdeps finds for the staged binary, as CPack's own Depends field will list
# them, and those the app loads at run time (CPACK_DEBIAN_PACKAGE_DEPENDS).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/bill-of-materials")
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control") # dpkg-shlibdeps reads it, and needs nothing in it
execute_process(COMMAND dpkg-shlibdeps -O -e "${root}/usr/bin/tarvelo"
                WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE shlibs ERROR_VARIABLE ignored
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "^shlibs:Depends=" "" shlibs "${shlibs}")
string(STRIP "${shlibs}" shlibs)
set(doc "${root}/usr/share/doc/tarvelo")
file(MAKE_DIRECTORY "${doc}")
execute_process(COMMAND python3 "${CPACK_TARVELO_BOM_TOOL}" deb
                        --depends "${shlibs}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}"
                        --name "${CPACK_PACKAGE_NAME}" --version "${CPACK_PACKAGE_VERSION}"
                        --out "${doc}/sbom.spdx.json"
                COMMAND_ERROR_IS_FATAL ANY)
