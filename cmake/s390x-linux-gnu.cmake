# Cross build for s390x, a big-endian host, with Debian's cross compiler (g++-s390x-linux-gnu),
# its programs run by qemu's user-mode emulator (qemu-user) on the target's libraries:
#
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
#         -DZUMCAT_TESTS=ON
#
# ctest then runs every test program under the emulator; the tests' scripts are told of it and
# run zumcat and zumcheck under it too. GoogleTest is built for the target from its sources in
# /usr/src/googletest (Debian's googletest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(ZUM_TARGET s390x-linux-gnu)
set(CMAKE_C_COMPILER ${ZUM_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${ZUM_TARGET}-g++)

# Libraries and headers of the target only; programs (Python, gzip) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZUM_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Named explicitly rather than left to binfmt_misc, which a machine may not have registered.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${ZUM_TARGET})
