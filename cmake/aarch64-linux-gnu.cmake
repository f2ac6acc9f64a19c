# Building for arm64 (aarch64) Linux on a Debian machine of another processor: Debian's cross
# compiler (g++-aarch64-linux-gnu) and the arm64 packages of the libraries, installed beside the
# machine's own (multiarch: dpkg --add-architecture arm64, then the :arm64 -dev packages).
#
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake \
#     -DVELMORA_HOST_TOOLS=build/velmora-host-tools.cmake
#
# The build's own programs (the tests, the demo) run under qemu's user-mode emulation
# (qemu-user), which loads them with the arm64 C library of the same multiarch install.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries, their CMake packages and pkg-config files come from /usr/lib/aarch64-linux-gnu only.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config of the arm64 libraries")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# What Debian calls this processor: the package's architecture, and whose libraries
# dpkg-shlibdeps names as its dependencies.
set(VELMORA_DEBIAN_ARCHITECTURE arm64)
