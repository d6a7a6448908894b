# Cross build for 64-bit Arm Linux with Debian's cross compiler and the arm64
# libraries installed through multiarch (scripts/install-arm64-deps.sh).
# Build-time tools (protoc, grpc_cpp_plugin) stay the host's; the Arm
# programs the build or the tests run go through qemu-user.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC notes an old ABI change of pair arguments on AArch64; nothing here
# links code built before GCC 10.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# The arm64 libraries, the C library included, live in /usr/lib/aarch64-linux-gnu
# (multiarch), found through CMAKE_LIBRARY_ARCHITECTURE. Arm programs run with
# that C library's own loader, /lib/ld-linux-aarch64.so.1: qemu-user's prefix
# is the root. The cross toolchain's copy of the C library
# (/usr/aarch64-linux-gnu/lib) must not serve as the prefix: its loader
# belongs to another Debian revision of the C library than the multiarch
# libc.so.6 that the libraries pull in, and a loader with a foreign libc.so.6
# hangs the first thread start.
set(ORVEX_ARM64_LIBC_ROOT /)
# Development files that cannot be installed next to their amd64 twins,
# unpacked by scripts/install-arm64-deps.sh.
set(ORVEX_ARM64_SYSROOT "$ENV{ORVEX_ARM64_SYSROOT}")
if(NOT ORVEX_ARM64_SYSROOT)
  set(ORVEX_ARM64_SYSROOT /opt/orvex-arm64-sysroot)
endif()
list(APPEND CMAKE_PREFIX_PATH "${ORVEX_ARM64_SYSROOT}/usr")

# pkg-config (used by some of the libraries' own CMake files) reads the arm64
# .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "${ORVEX_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig")

# Programs found by the build (protoc, the gRPC plugin) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Arm programs run under qemu-user: try_run, gtest discovery and CTest.
find_program(ORVEX_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVEX_QEMU_AARCH64};-L;${ORVEX_ARM64_LIBC_ROOT}")
