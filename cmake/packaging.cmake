# packaging.cmake: the ZIP a Windows user unpacks: the DLL, the public header, how to install.

install(FILES ${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cuxsum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()
set(CUXSUM_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${CUXSUM_PACKAGE_FILE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Users get the binaries without symbols: a fifth of the DLL's size and under half the tool's.
set(CPACK_STRIP_FILES ON)
include(CPack)
