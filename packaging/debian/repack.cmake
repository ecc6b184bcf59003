# repack.cmake: run by CPack after it builds the Debian packages. Replaces the ldconfig calls that
# CPack writes into postinst and postrm with the ldconfig trigger that Debian asks for, so that
# no package has maintainer scripts; adds "Multi-Arch: same" to the packages that
# CPACK_CUXSUM_MULTI_ARCH_SAME names (CPack writes no such field); takes out of the binaries the
# .comment section that CPack's strip leaves (the compiler's name, which Debian's strip removes),
# with the md5sums made anew; and packs each tree again reproducibly: every file's time the
# source's date, owners root, members in order (dpkg-deb sorts them), one compressor thread, the
# ar members dated too.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../source_date.cmake)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(calls_ldconfig FALSE)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(EXISTS ${path})
      set(calls_ldconfig TRUE)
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
  if(calls_ldconfig)
    file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  endif()
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX MATCH "Package: ([^\n]+)" name "${control}")
  if(CMAKE_MATCH_1 IN_LIST CPACK_CUXSUM_MULTI_ARCH_SAME)
    string(REGEX REPLACE "\n(Priority: )" "\nMulti-Arch: same\n\\1" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
  endif()
  file(STRINGS ${tree}/DEBIAN/md5sums sums)
  set(new_sums "")
  foreach(line IN LISTS sums)
    string(REGEX REPLACE "^[0-9a-f]+  " "" path "${line}")
    file(READ ${tree}/${path} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND ${CPACK_CUXSUM_OBJCOPY} --remove-section=.comment ${tree}/${path}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(MD5 ${tree}/${path} sum)
    string(APPEND new_sums "${sum}  ${path}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${new_sums}")
  cuxsum_date_files(${tree})
  execute_process(COMMAND dpkg-deb --root-owner-group --threads-max=1 --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
