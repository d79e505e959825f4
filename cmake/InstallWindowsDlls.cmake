# Run at install time (cmake/WindowsFolder.cmake): installs, beside the exe, every DLL that the
# exe and its plugins import, directly or through each other, from the toolchain's DLLs, by
# reading their import tables. What is not found there is one of Windows' own DLLs.
#
# Set by the caller: tarvelo_exe, tarvelo_plugins (a list of files under tarvelo_plugin_dir),
# tarvelo_dll_dir, tarvelo_objdump, tarvelo_strip and tarvelo_work_dir (a scratch folder).

# Windows names DLLs without regard to case. CMake 3.25 (Debian 12) looks each imported name
# up in lower case, CMake 3.31 (Debian 13) as the importer spells it ("Qt6Core.dll"): here the
# toolchain's DLLs are found through links to them by both names.
set(links "${tarvelo_work_dir}/dll-names")
file(REMOVE_RECURSE "${links}")
file(MAKE_DIRECTORY "${links}")
file(GLOB toolchain_dlls RELATIVE "${tarvelo_dll_dir}" "${tarvelo_dll_dir}/*.dll")
foreach(dll IN LISTS toolchain_dlls)
    string(TOLOWER "${dll}" lower)
    foreach(name IN LISTS dll lower)
        if(NOT EXISTS "${links}/${name}")
            file(CREATE_LINK "${tarvelo_dll_dir}/${dll}" "${links}/${name}" SYMBOLIC)
        endif()
    endforeach()
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${tarvelo_objdump}")
file(GET_RUNTIME_DEPENDENCIES
     EXECUTABLES "${tarvelo_exe}"
     MODULES ${tarvelo_plugins}
     DIRECTORIES "${links}"
     RESOLVED_DEPENDENCIES_VAR found
     UNRESOLVED_DEPENDENCIES_VAR windows_dlls)
set(dlls "")
foreach(link IN LISTS found)
    file(REAL_PATH "${link}" dll)
    list(APPEND dlls "${dll}")
endforeach()
file(INSTALL ${dlls} DESTINATION "${CMAKE_INSTALL_PREFIX}")

# Without their symbol tables, which only a debugger reads: the plugins, installed before this,
# and these DLLs.
set(installed "")
foreach(file IN LISTS dlls tarvelo_plugins)
    file(RELATIVE_PATH name "${tarvelo_plugin_dir}" "${file}")
    if(name MATCHES "^\\.\\.") # one of the DLLs
        get_filename_component(name "${file}" NAME)
    endif()
    list(APPEND installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}")
endforeach()
execute_process(COMMAND "${tarvelo_strip}" --strip-unneeded ${installed} COMMAND_ERROR_IS_FATAL ANY)
list(JOIN windows_dlls ", " windows_dlls)
message(STATUS "Windows' own DLLs imported: ${windows_dlls}")
