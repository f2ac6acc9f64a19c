# Read by cpack before it makes a cross build's package. dpkg-shlibdeps, which CPack runs to find
# the package's dependencies, takes the architecture it packages for from DEB_HOST_ARCH: with it,
# it searches that architecture's multiarch library folders, reads the binaries with that
# architecture's objdump, and names the packages of those libraries (libsdl2-2.0-0:arm64 and so on,
# written without the architecture in Depends).
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
