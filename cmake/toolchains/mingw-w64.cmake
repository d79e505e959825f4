# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads: Qt needs them).
#
# Every find_package/find_path/find_library looks only inside the MinGW root and, when
# TARVELO_WINDOWS_QT names it, the Windows Qt prefix: otherwise CMake finds the host's headers
# and libraries under /usr and the build breaks on them. Programs (moc, rcc, uic) still come
# from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_AR ${triplet}-gcc-ar-posix)
set(CMAKE_RANLIB ${triplet}-gcc-ranlib-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
if(DEFINED ENV{TARVELO_WINDOWS_QT})
    set(TARVELO_WINDOWS_QT "$ENV{TARVELO_WINDOWS_QT}" CACHE PATH "Windows Qt prefix")
endif()
if(TARVELO_WINDOWS_QT)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${TARVELO_WINDOWS_QT}")
    list(APPEND CMAKE_PREFIX_PATH "${TARVELO_WINDOWS_QT}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs what the tests cross-build.
find_program(TARVELO_WINE wine)
if(TARVELO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVELO_WINE})
endif()
