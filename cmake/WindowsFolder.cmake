# The Windows package's folder: tarvelo.exe, the Qt plugins it loads, every DLL these import
# from the toolchain (Qt's and the libraries Qt uses), and the bill of materials with the
# licence and notices of each component. It runs where it is unpacked; whatever else it imports
# is part of Windows (tests/windows/check_package.py holds the package to that).

# The plugins, by the folder beside the exe that Qt looks for them in: the ones the app loads,
# the style that is Windows' default included.
set(tarvelo_plugins
    platforms/qwindows styles/qmodernwindowsstyle imageformats/qjpeg imageformats/qgif
    imageformats/qwebp imageformats/qtiff tls/qschannelbackend)
set(plugin_files "")
foreach(plugin IN LISTS tarvelo_plugins)
    set(file "${TARVELO_WINDOWS_QT}/plugins/${plugin}.dll")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "The Windows Qt has no ${plugin}.dll: build it with "
                            "scripts/windows/toolchain.sh")
    endif()
    get_filename_component(folder "${plugin}" DIRECTORY)
    install(FILES "${file}" DESTINATION "${folder}")
    string(APPEND plugin_files " \"${file}\"")
endforeach()

# What they import, found among the toolchain's DLLs (cmake/InstallWindowsDlls.cmake).
install(CODE "
    set(tarvelo_exe \"$<TARGET_FILE:tarvelo_app>\")
    set(tarvelo_plugins ${plugin_files})
    set(tarvelo_dll_dir \"${TARVELO_WINDOWS_QT}/bin\")
    set(tarvelo_plugin_dir \"${TARVELO_WINDOWS_QT}/plugins\")
    set(tarvelo_objdump \"${CMAKE_OBJDUMP}\")
    set(tarvelo_strip \"${CMAKE_STRIP}\")
    set(tarvelo_work_dir \"${PROJECT_BINARY_DIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallWindowsDlls.cmake\")
")

# The bill of materials and the licences: the source packages the toolchain was built from,
# and the Debian packages whose files went into the exe (the compiler's runtime, the icon font,
# Qt's Spanish texts).
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libstdc++.a
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libwinpthread.a
                OUTPUT_VARIABLE winpthread OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(bom_files "${libstdcxx}" "${winpthread}" "${MATERIAL_ICONS_FONT}" "${TARVELO_QT_SPANISH}")
list(TRANSFORM bom_files PREPEND "--file=")
list(JOIN bom_files "\" \"" bom_files)
install(CODE "
    execute_process(COMMAND python3 \"${PROJECT_SOURCE_DIR}/scripts/bom.py\" spdx
        --components \"${TARVELO_WINDOWS_QT}/share/components\" \"${bom_files}\"
        --name Tarvelo --version \"${PROJECT_VERSION}\"
        --out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\"
        COMMAND_ERROR_IS_FATAL ANY)
")
