# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler (g++-mingw-w64-x86-64-posix:
# the one whose C++ library has std::thread), its programs run by wine:
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#         -DZUMCAT_TESTS=ON
#
# Every program is linked statically: one .exe per tool, no DLL beside it. ctest runs the test
# programs under wine and hands it to the scripts, which run zumcat.exe and zumcheck.exe under it
# too. GoogleTest is built for the target from /usr/src/googletest (Debian's googletest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUM_TARGET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZUM_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUM_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUM_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZUM_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ libraries and the threads library inside each .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's 64-bit wine, named by its path (the wine64 command of some releases is a wrapper that
# asks for a display). Headless and quiet: the tests' own environment unsets DISPLAY.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
