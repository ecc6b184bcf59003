# check_package.cmake: builds the ZIP and checks that it holds what a Windows user needs.
# Run with -DBINARY_DIR=<build tree> -DDLL=<the built plug-in> -DPACKAGE_NAME=<zip stem>.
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

foreach(member cuxsum.dll include/cuxsum.h INSTALL.txt)
  if(NOT EXISTS ${unpacked}/${PACKAGE_NAME}/${member})
    message(FATAL_ERROR "${zip} lacks ${member}")
  endif()
endforeach()
# The packaged DLL is the built one, version resource and all.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DLL}
                        ${unpacked}/${PACKAGE_NAME}/cuxsum.dll RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the packaged cuxsum.dll is not the built one")
endif()
file(READ ${DLL} dll_hex HEX)
# "ProductName" as UTF-16LE, the way the version resource stores its keys.
if(NOT dll_hex MATCHES "500072006f0064007500630074004e0061006d006500")
  message(FATAL_ERROR "cuxsum.dll has no version resource")
endif()
message(STATUS "${zip}: cuxsum.dll with its version resource, the header, INSTALL.txt")
