# Cross build for s390x, a big-endian host, with Debian's cross compiler (g++-s390x-linux-gnu),
# its programs run by qemu's user-mode emulator (qemu-user) on the target's libraries:
#
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
#         -DZUMCAT_TESTS=ON
#
# ctest then runs every test program under the emulator; the tests' scripts are told of it and
# run zumcat and zumcheck under it too. GoogleTest is built for the target from its sources in
# /usr/src/googletest (Debian's googletest).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZUM_TARGET s390x-linux-gnu)
set(ZUM_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
