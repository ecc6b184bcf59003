# check_package.cmake: builds the ZIP and checks that it holds what a Windows user needs.
# Run with -DBINARY_DIR=<build tree> -DOBJDUMP=<objdump> -DPACKAGE_NAME=<zip stem>.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${BINARY_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE packed OUTPUT_QUIET)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${packed}")
endif()

set(zip ${BINARY_DIR}/${PACKAGE_NAME}.zip)
set(unpacked ${BINARY_DIR}/package-check)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()

# Every file that INSTALL.txt names under "What is in this folder" is in the folder.
file(STRINGS ${unpacked}/${PACKAGE_NAME}/INSTALL.txt lines)
set(in_list OFF)
set(members "")
foreach(line IN LISTS lines)
  if(line MATCHES "^What is in this folder")
    set(in_list ON)
  elseif(in_list AND line MATCHES "^  ([^ ]+)  ")
    list(APPEND members ${CMAKE_MATCH_1})
  elseif(in_list AND line STREQUAL "")
    break()
  endif()
endforeach()
if(NOT "cuxsum.exe" IN_LIST members OR NOT "cuxsum.dll" IN_LIST members)
  message(FATAL_ERROR "INSTALL.txt names no cuxsum.dll and cuxsum.exe: ${members}")
endif()
foreach(member IN LISTS members)
  if(NOT EXISTS ${unpacked}/${PACKAGE_NAME}/${member})
    message(FATAL_ERROR "${zip} lacks ${member}, which INSTALL.txt names")
  endif()
endforeach()
# The binaries are stripped: no symbol table, no debug sections.
foreach(binary cuxsum.dll cuxsum.exe)
  execute_process(COMMAND ${OBJDUMP} -h -t ${unpacked}/${PACKAGE_NAME}/${binary}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE dumped)
  if(NOT dumped EQUAL 0 OR dump MATCHES "\\.debug_" OR NOT dump MATCHES "no symbols")
    message(FATAL_ERROR "the packaged ${binary} is not stripped")
  endif()
endforeach()
file(READ ${unpacked}/${PACKAGE_NAME}/cuxsum.dll dll_hex HEX)
# "ProductName" as UTF-16LE, the way the version resource stores its keys.
if(NOT dll_hex MATCHES "500072006f0064007500630074004e0061006d006500")
  message(FATAL_ERROR "cuxsum.dll has no version resource")
endif()
message(STATUS "${zip}: ${members}, stripped, the DLL with its version resource")
