# reproducible_zip.cmake: run by CPack after it builds the ZIP. Packs the folder again so that
# the same sources give the same bytes: the members in sorted order, every time the source's
# date (in UTC), and no owners or extra times of the machine that packed it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${tree})
  cuxsum_date_files(${tree})
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(SORT members)
  list(JOIN members "\n" listing)
  file(WRITE ${tree}.list "${listing}\n")
  file(REMOVE ${package})
  # -X: no owners, no extra times; -D: no entries for folders, which unpacking makes anyway.
  set(ENV{TZ} UTC0)
  execute_process(COMMAND ${CPACK_CUXSUM_ZIP} -X -D -9 -q ${package} -@ INPUT_FILE ${tree}.list
                  WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree} ${tree}.list)
endforeach()
