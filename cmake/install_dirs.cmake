# install_dirs.cmake: where installed files go: the GNU layout under the prefix on Linux, and on
# Windows one folder, the ZIP a user unpacks, with the header in include/ beside the binaries.

if(WIN32)
  # Set before GNUInstallDirs, which keeps a value that is already there.
  set(CMAKE_INSTALL_BINDIR . CACHE PATH "Programs and the DLL")
  set(CMAKE_INSTALL_LIBDIR . CACHE PATH "Libraries")
  set(CMAKE_INSTALL_DOCDIR . CACHE PATH "Texts for the user")
elseif(CMAKE_LIBRARY_ARCHITECTURE)
  # The library in the multiarch folder (lib/x86_64-linux-gnu), where Debian keeps each
  # architecture's libraries apart and the loader looks, under /usr and /usr/local alike.
  # GNUInstallDirs picks it only for the prefix /usr; a tree configured before gets it once.
  if(NOT DEFINED CACHE{CUXSUM_MULTIARCH_LIBDIR}
     AND (NOT CMAKE_INSTALL_LIBDIR OR CMAKE_INSTALL_LIBDIR STREQUAL "lib"))
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
        CACHE PATH "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})" FORCE)
  endif()
  set(CUXSUM_MULTIARCH_LIBDIR ${CMAKE_INSTALL_LIBDIR} CACHE INTERNAL "The library folder chosen")
endif()
include(GNUInstallDirs)

# Folders that install creates are world-readable whatever the umask of the one who builds, as a
# package's folders must be.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
