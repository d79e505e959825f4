# Embeds the Material Icons font (Apache-2.0) from the system's icon package as a Qt resource
# and generates a header with the code points of the glyphs the app draws, read from the
# package's own name table, so nothing from the icon set is copied into the source tree.
#
# Debian: fonts-material-design-icons-iconfont. Elsewhere, point MATERIAL_ICONS_DIR at a
# folder that holds MaterialIcons-Regular.ttf and _variables.scss (the same package's files).

set(MATERIAL_ICONS_DIR "" CACHE PATH "Folder with MaterialIcons-Regular.ttf and _variables.scss")

find_file(MATERIAL_ICONS_FONT MaterialIcons-Regular.ttf
    HINTS ${MATERIAL_ICONS_DIR}
    PATHS /usr/share/fonts/truetype/material-design-icons-iconfont
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH) # a file of the build machine, also when cross-building
find_file(MATERIAL_ICONS_NAMES _variables.scss
    HINTS ${MATERIAL_ICONS_DIR}
    PATHS /usr/share/fonts-material-design-icons-iconfont/scss
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MATERIAL_ICONS_FONT OR NOT MATERIAL_ICONS_NAMES)
    message(FATAL_ERROR "Material Icons not found: install fonts-material-design-icons-iconfont "
                        "or set MATERIAL_ICONS_DIR")
endif()

function(tarvelo_add_material_icons target)
    set(glyphs ${ARGN})
    file(READ "${MATERIAL_ICONS_NAMES}" names)
    set(constants "")
    foreach(glyph IN LISTS glyphs)
        string(REGEX MATCH "\"${glyph}\": ([0-9a-fA-F]+)" found "${names}")
        if(NOT found)
            message(FATAL_ERROR "Material Icons has no glyph named ${glyph}")
        endif()
        string(MAKE_C_IDENTIFIER "${glyph}" identifier)
        string(APPEND constants "inline constexpr char32_t ${identifier} = 0x${CMAKE_MATCH_1};\n")
    endforeach()
    set(header "${CMAKE_CURRENT_BINARY_DIR}/generated/material_icons_codepoints.h")
    file(CONFIGURE OUTPUT "${header}" CONTENT
"// Generated from the Material Icons name table at configure time. Do not edit.
#pragma once
namespace MaterialIcons {
@constants@}
" @ONLY)
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")

    configure_file("${MATERIAL_ICONS_FONT}" "${CMAKE_CURRENT_BINARY_DIR}/generated/MaterialIcons-Regular.ttf" COPYONLY)
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/generated/MaterialIcons-Regular.ttf"
        PROPERTIES QT_RESOURCE_ALIAS "MaterialIcons-Regular.ttf")
    # Stored uncompressed, so the font is read in place from the binary's mapped pages instead
    # of being inflated into a heap copy at start-up.
    qt_add_resources(${target} material_icons
        PREFIX "/fonts"
        OPTIONS --no-compress
        BASE "${CMAKE_CURRENT_BINARY_DIR}/generated"
        FILES "${CMAKE_CURRENT_BINARY_DIR}/generated/MaterialIcons-Regular.ttf")
endfunction()
