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
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZUM_TARGET aarch64-linux-gnu)
set(ZUM_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
