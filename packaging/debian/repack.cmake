# repack.cmake: run by CPack after it builds the Debian package. Replaces the ldconfig calls that
# CPack writes into postinst and postrm with the ldconfig trigger that Debian asks for, so that
# the package has no maintainer scripts at all, and packs the tree again reproducibly: every
# file's time the source's date, owners root, members in order (dpkg-deb sorts them), one
# compressor thread, the ar members dated too.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../source_date.cmake)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(EXISTS ${path})
      file(READ ${path} content)
      # Only a script that does nothing but call ldconfig goes.
      string(REGEX REPLACE "#![^\n]*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]"
                           "" rest "${content}")
      if(NOT content MATCHES "ldconfig" OR NOT rest STREQUAL "")
        message(FATAL_ERROR "${script} of ${package} does more than call ldconfig:\n${content}")
      endif()
      file(REMOVE ${path})
    endif()
  endforeach()
  file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  cuxsum_date_files(${tree})
  execute_process(COMMAND dpkg-deb --root-owner-group --threads-max=1 --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
