# Run by CPack after it stages the Windows package's files (CPACK_PRE_BUILD_SCRIPTS): no installer
# or zip is made from a set that the advisory table refuses (scripts/bom.py check on the staged
# bill of materials). A component older than the newest revision Debian lists is a warning here;
# `scripts/windows.sh package` refuses it (docs/windows.md says why).
if(NOT CPACK_GENERATOR MATCHES "^(NSIS|ZIP)$")
    return()
endif()
execute_process(COMMAND python3 "${CPACK_TARVELO_BOM_TOOL}" check
                        --sbom "${CPACK_TEMPORARY_DIRECTORY}/sbom.spdx.json"
                        --advisories "${CPACK_TARVELO_ADVISORIES}"
                OUTPUT_VARIABLE verdicts ERROR_VARIABLE fault RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${verdicts}${fault}")
endif()
string(REGEX MATCHALL "[^\n]*NEWER REVISION LISTED[^\n]*" behind "${verdicts}")
foreach(line IN LISTS behind)
    message(WARNING "${line}")
endforeach()
message(STATUS "Every advisory of ${CPACK_TARVELO_ADVISORIES} is fixed in what ${CPACK_GENERATOR} packs")
