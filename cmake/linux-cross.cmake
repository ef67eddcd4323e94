# What the cross builds for Linux targets share: a toolchain file sets CMAKE_SYSTEM_PROCESSOR and
# ZUM_TARGET (the Debian target triplet, such as s390x-linux-gnu), names the emulator's program,
# and includes this file. Debian's cross compiler builds, qemu's user-mode emulator (qemu-user)
# runs the programs on the target's libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ZUM_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${ZUM_TARGET}-g++)

# Libraries and headers of the target only; programs (Python, gzip) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZUM_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Named explicitly rather than left to binfmt_misc, which a machine may not have registered.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZUM_EMULATOR} -L /usr/${ZUM_TARGET})
