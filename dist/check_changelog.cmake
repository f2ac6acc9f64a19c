# Run by CPack before it makes the package: the package's changelog must have an entry for the
# version being packaged, so that a new version is never shipped with the last one's notes.
#
# In: CPACK_VELMORA_CHANGELOG, CPACK_PACKAGE_VERSION.

file(STRINGS "${CPACK_VELMORA_CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^velmora \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CPACK_VELMORA_CHANGELOG} does not start with a Debian changelog entry for velmora")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "The latest entry of ${CPACK_VELMORA_CHANGELOG} is for ${CMAKE_MATCH_1}, but the "
    "package is ${CPACK_PACKAGE_VERSION}: add an entry for ${CPACK_PACKAGE_VERSION}")
endif()
