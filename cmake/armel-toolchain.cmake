# Cross build for Debian's armel (ARMv5 EABI, 32-bit little-endian), the nearest Debian port to the
# appliance. Debian's cross compiler, the armel libraries from a library root made by tools/armel-root
# (STORALIS_ARMEL_ROOT), and test programs run through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# GCC notes, at every use, that the ARM ABI of some arguments changed in GCC 7.1: everything here
# is built by one compiler, so the notes only bury the build's output.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

if(NOT STORALIS_ARMEL_ROOT)
  set(STORALIS_ARMEL_ROOT "$ENV{STORALIS_ARMEL_ROOT}")
endif()
if(NOT IS_DIRECTORY "${STORALIS_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi")
  message(FATAL_ERROR "STORALIS_ARMEL_ROOT must name an armel library root (tools/armel-root makes one)")
endif()
# try_compile projects see the toolchain file again: hand the root on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STORALIS_ARMEL_ROOT)

set(CMAKE_SYSROOT "${STORALIS_ARMEL_ROOT}")
set(CMAKE_FIND_ROOT_PATH "${STORALIS_ARMEL_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${STORALIS_ARMEL_ROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${STORALIS_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${STORALIS_ARMEL_ROOT}/usr/share/pkgconfig")

# Test programs (and GoogleTest's discovery) run under qemu-user with the library root.
# By its full path: tests start the build's own programs through it as well.
find_program(STORALIS_QEMU_ARM qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${STORALIS_QEMU_ARM}" -L "${STORALIS_ARMEL_ROOT}")
