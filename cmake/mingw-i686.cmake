# Cross-builds the 32-bit Windows console program with Debian's MinGW-w64
# i686 compiler (package g++-mingw-w64-i686-posix):
#   cmake -B build-win32 --toolchain cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(JAVAPAGE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${JAVAPAGE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JAVAPAGE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${JAVAPAGE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${JAVAPAGE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in: the .exe needs no DLL
# beyond those every Windows system has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# SSE2, which every x86 processor Windows still runs on has: the scanners'
# fast paths are the same as on 64-bit systems.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
