# packaging.cmake: the packages users install, of what the install rules put under the prefix: on
# Windows the ZIP a user unpacks, on x86-64 Linux the Debian packages of the tool and the library.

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
  # Three packages, as Debian splits a library with its tool: cuxsum (the tool, which has the
  # plug-in linked in, its manual page and completion), libcuxsum2 (the plug-in for hosts that
  # load it, of which every architecture's can be installed at once) and libcuxsum-dev (the
  # header and the link for building with it).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL tool library devel)
  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME cuxsum)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${CUXSUM_LIBRARY_PACKAGE})
  set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME libcuxsum-dev)
  set(CUXSUM_PACKAGE_FILE_NAMES "")
  foreach(package cuxsum ${CUXSUM_LIBRARY_PACKAGE} libcuxsum-dev)
    list(APPEND CUXSUM_PACKAGE_FILE_NAMES
         ${package}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
  endforeach()
  # The packages whose files are the same for every architecture or in its own folder.
  set(CPACK_CUXSUM_MULTI_ARCH_SAME ${CUXSUM_LIBRARY_PACKAGE} libcuxsum-dev)
  set(CUXSUM_PACKAGE_MAINTAINER "cuxsum authors <cuxsum@example.org>" CACHE STRING
      "The Debian package's maintainer, name and address")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CUXSUM_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CUXSUM_HOMEPAGE})
  # Each description's first line is its summary; CPack indents the rest as Debian asks. The
  # package-wide summary would stand before each of them.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  set(about [=[
cuxsum checks and fixes the checksum of a ROM image of the 14CUX engine
controller, and makes 32 KiB chip images (27C256, with the bin stack) from
16 KiB dumps. It knows where an image keeps its checksum fixer, tune number
and vectors, inspects images, and settles an image's checksum in one run
without ever leaving a half-written file.
]=])
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "checksum fixer for 14CUX engine-controller ROM images
${about}
This package holds the cuxsum tool, with its manual page and bash and zsh
completion.")
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "14CUX ROM image checksum plug-in
${about}
This package holds the checksum plug-in as the shared library
libcuxsum.so.${PROJECT_VERSION_MAJOR}, for hosts that load it.")
  set(CPACK_DEBIAN_DEVEL_DESCRIPTION "14CUX ROM image checksum plug-in (development files)
${about}
This package holds the plug-in's C header and the link for building programs
with -lcuxsum.")
  set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS "${CUXSUM_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")
  # The dependencies are those of the binaries as linked, found by dpkg-shlibdeps; the shlibs
  # and symbols files let packages linked with libcuxsum.so.2 depend on the library's package,
  # the symbols file on the version that brought each entry point.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/symbols)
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
