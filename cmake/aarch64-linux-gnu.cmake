# Cross build for aarch64, 64-bit ARM (little-endian, no SSE2: the generic and word-at-a-time
# paths), with Debian's cross compiler (g++-aarch64-linux-gnu), its programs run by qemu's
# user-mode emulator (qemu-user) on the target's libraries:
#
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DZUMCAT_TESTS=ON
#
# ctest then runs every test program under the emulator; the tests' scripts are told of it and
# run zumcat and zumcheck under it too. GoogleTest is built for the target from its sources in
# /usr/src/googletest (Debian's googletest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZUM_TARGET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ZUM_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${ZUM_TARGET}-g++)

# Libraries and headers of the target only; programs (Python, gzip) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZUM_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Named explicitly rather than left to binfmt_misc, which a machine may not have registered.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${ZUM_TARGET})
