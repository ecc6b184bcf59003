# shipped_binaries.cmake: the binaries the packages carry, the plug-in and the tool (the one the
# build tree runs, and on Linux the one that installs), with the public header: where they
# install, and the link map each writes, from which the notices test learns what a binary holds.

set(CUXSUM_SHIPPED_TARGETS cuxsum cuxsum_cli ${CUXSUM_INSTALLED_TOOL})
list(REMOVE_DUPLICATES CUXSUM_SHIPPED_TARGETS)
set(CUXSUM_LINK_MAP_DIR ${PROJECT_BINARY_DIR}/link-maps)
file(MAKE_DIRECTORY ${CUXSUM_LINK_MAP_DIR})
foreach(target IN LISTS CUXSUM_SHIPPED_TARGETS)
  target_link_options(${target} PRIVATE LINKER:-Map=${CUXSUM_LINK_MAP_DIR}/${target}.map)
  if(WIN32)
    # No link time in a Windows binary's headers: the same sources give the same bytes. (strip
    # stamps the header again, with SOURCE_DATE_EPOCH when the packages are made.)
    target_link_options(${target} PRIVATE LINKER:--no-insert-timestamp)
  endif()
endforeach()

# Each file belongs to a component, which on Linux is a Debian package of its own: the tool
# ("tool", the cuxsum package), the plug-in under its SONAME ("library", libcuxsum2) and what
# building with it takes, the header and the libcuxsum.so link ("devel", libcuxsum-dev). The
# import library is for linkers, not for the host: it stays out of the ZIP.
install(TARGETS cuxsum
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT devel
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel EXCLUDE_FROM_ALL)
install(TARGETS ${CUXSUM_INSTALLED_TOOL} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/include/cuxsum.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT devel)
