# Cross-compiles for 64-bit Windows with Debian's mingw-w64, into one
# self-contained, statically linked .exe.
#
# The libraries come from the prefix scripts/build-windows-deps fills, named by
# GANTRIX_WINDOWS_DEPS (a cache variable, or the environment); zlib comes from
# libz-mingw-w64-dev in the compiler's own tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GANTRIX_MINGW_HOST x86_64-w64-mingw32)
# The posix thread model: the win32 one has no std::thread.
set(CMAKE_C_COMPILER ${GANTRIX_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GANTRIX_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${GANTRIX_MINGW_HOST}-windres)

if(NOT GANTRIX_WINDOWS_DEPS AND DEFINED ENV{GANTRIX_WINDOWS_DEPS})
  set(GANTRIX_WINDOWS_DEPS "$ENV{GANTRIX_WINDOWS_DEPS}")
endif()
if(NOT GANTRIX_WINDOWS_DEPS)
  message(FATAL_ERROR "GANTRIX_WINDOWS_DEPS is not set: run scripts/build-windows-deps "
                      "and pass the prefix it prints")
endif()
set(GANTRIX_WINDOWS_DEPS "${GANTRIX_WINDOWS_DEPS}" CACHE PATH
    "Prefix of the Windows libraries built by scripts/build-windows-deps")
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GANTRIX_WINDOWS_DEPS)

# Libraries, headers and packages only from the prefix and the compiler's own
# tree, never from the Linux system; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH "${GANTRIX_WINDOWS_DEPS}" /usr/${GANTRIX_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libz-mingw-w64-dev also ships an import library for zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

set(ENV{PKG_CONFIG_LIBDIR}
    "${GANTRIX_WINDOWS_DEPS}/lib/pkgconfig:/usr/${GANTRIX_MINGW_HOST}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test discovery and try_run start the programs under Wine.
find_program(GANTRIX_WINE wine)
if(GANTRIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${GANTRIX_WINE})
endif()
