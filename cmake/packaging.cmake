# packaging.cmake: the packages users install, of what the install rules put under the prefix: on
# Windows the ZIP a user unpacks, on x86-64 Linux a Debian package.

set(CPACK_PACKAGE_NAME cuxsum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checksum fixer for 14CUX engine-controller ROM images")
# Users get the binaries without symbols: a fifth of the DLL's size and under half the tool's.
set(CPACK_STRIP_FILES ON)

# The date of the changelog's latest entry: the time the packages give their files unless
# SOURCE_DATE_EPOCH says otherwise.
include(${PROJECT_SOURCE_DIR}/packaging/source_date.cmake)
cuxsum_changelog_epoch(${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                       CPACK_CUXSUM_SOURCE_DATE_EPOCH)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/source_date.cmake)

if(WIN32)
  set(CUXSUM_PACKAGE_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CUXSUM_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_PACKAGE_FILE_NAME ${CUXSUM_PACKAGE_FILE_NAME})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The ZIP packed again, reproducibly, by Info-ZIP's zip.
  find_program(CPACK_CUXSUM_ZIP zip REQUIRED)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/reproducible_zip.cmake)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CUXSUM_PACKAGE_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CUXSUM_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
  set(CUXSUM_PACKAGE_MAINTAINER "cuxsum authors <cuxsum@example.org>" CACHE STRING
      "The Debian package's maintainer, name and address")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CUXSUM_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CUXSUM_HOMEPAGE})
  set(CPACK_PACKAGE_DESCRIPTION [=[
cuxsum checks and fixes the checksum of a ROM image of the 14CUX engine
controller, and makes 32 KiB chip images (27C256, with the bin stack) from
16 KiB dumps. It knows where an image keeps its checksum fixer, tune number
and vectors, inspects images, and settles an image's checksum in one run
without ever leaving a half-written file.

The package holds the cuxsum tool, its manual page and bash and zsh
completion, and the checksum plug-in as the shared library libcuxsum.so.2
with its C header, for hosts that load it.]=])
  # The dependencies are those of the binaries as linked, found by dpkg-shlibdeps; the shlibs
  # and symbols files let packages linked with libcuxsum.so.2 depend on this one, the symbols
  # file on the version that brought each entry point.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/symbols)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # CPack calls ldconfig from maintainer scripts where Debian wants a trigger; this mends it,
  # and packs the package again reproducibly.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/repack.cmake)
  set(CPACK_CUXSUM_OBJCOPY ${CMAKE_OBJCOPY})
else()
  set(CUXSUM_PACKAGE_GENERATOR TGZ)
endif()
# CPack's module sets CPACK_GENERATOR to its source packages' when it is done: the tests ask
# CUXSUM_PACKAGE_GENERATOR which package this build makes.
set(CPACK_GENERATOR ${CUXSUM_PACKAGE_GENERATOR})
include(CPack)
