# check_package.cmake: builds the ZIP and checks that it holds what a Windows user needs, and
# that it is reproducible: dated by SOURCE_DATE_EPOCH, and the same bytes when built again after
# the files it packs got new times.
# Run with -DBINARY_DIR=<build tree> -DOBJDUMP=<objdump> -DPACKAGE_NAME=<zip stem>
# -DSOURCE_DIR=<source tree> -DSHIPPED=<file names of the binaries the notices test checks, with
# ":" between them>.
cmake_minimum_required(VERSION 3.25)
string(REPLACE ":" ";" SHIPPED "${SHIPPED}")
set(zip ${BINARY_DIR}/${PACKAGE_NAME}.zip)
set(unpacked ${BINARY_DIR}/package-check)
set(folder ${unpacked}/${PACKAGE_NAME})
# The ZIP's times are UTC; unpacking reads them in the zone of the one who unpacks.
set(ENV{TZ} UTC0)

function(build_zip)
  execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${BINARY_DIR}/CPackConfig.cmake
                  WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE packed OUTPUT_QUIET)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${packed}")
  endif()
  file(REMOVE_RECURSE ${unpacked})
  file(MAKE_DIRECTORY ${unpacked})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
                  RESULT_VARIABLE extracted)
  if(NOT extracted EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${zip}")
  endif()
endfunction()

set(ENV{SOURCE_DATE_EPOCH} 1700000000)
build_zip()
file(GLOB_RECURSE dated ${folder}/*)
foreach(file IN LISTS dated)
  file(TIMESTAMP ${file} time "%Y-%m-%d %H:%M:%S" UTC)
  if(NOT time STREQUAL "2023-11-14 22:13:20")
    message(FATAL_ERROR "with SOURCE_DATE_EPOCH=1700000000, ${file} in ${zip} is dated ${time}")
  endif()
endforeach()
unset(ENV{SOURCE_DATE_EPOCH})
build_zip()
file(SHA256 ${zip} first)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
file(GLOB packed_files ${BINARY_DIR}/bin/cuxsum.exe ${BINARY_DIR}/bin/cuxsum.dll
     ${BINARY_DIR}/packaging/windows/*.txt)
file(TOUCH ${packed_files})
build_zip()
file(SHA256 ${zip} second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two builds of ${zip} differ")
endif()

# Every text has Windows line ends, so that any Notepad shows its lines.
file(GLOB texts ${folder}/*.txt)
foreach(text IN LISTS texts)
  # As bytes: reading it as text would drop the carriage returns.
  file(READ ${text} content HEX)
  string(REGEX REPLACE "(..)" "\\1;" bytes "${content}")
  string(REPLACE "0d;0a;" "" bytes ";${bytes}")
  if(bytes MATCHES ";0a;")
    message(FATAL_ERROR "${text} has a line end without a carriage return")
  endif()
endforeach()

# Every file that README.txt names under "What is in this folder" is in the folder, and every
# file in the folder is named there.
file(STRINGS ${folder}/README.txt lines)
set(in_list OFF)
set(members "")
foreach(line IN LISTS lines)
  string(REPLACE "\r" "" line "${line}")
  if(line MATCHES "^What is in this folder")
    set(in_list ON)
  elseif(in_list AND line MATCHES "^  ([^ ]+)  ")
    list(APPEND members ${CMAKE_MATCH_1})
  elseif(in_list AND line STREQUAL "")
    break()
  endif()
endforeach()
foreach(needed cuxsum.exe cuxsum.dll LICENSE.txt THIRD-PARTY-NOTICES.txt INSTALL.txt README.txt)
  if(NOT needed IN_LIST members)
    message(FATAL_ERROR "README.txt names no ${needed}: ${members}")
  endif()
endforeach()
foreach(member IN LISTS members)
  if(NOT EXISTS ${folder}/${member})
    message(FATAL_ERROR "${zip} lacks ${member}, which README.txt names")
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*)
foreach(file IN LISTS files)
  if(NOT file IN_LIST members)
    message(FATAL_ERROR "${zip} holds ${file}, which README.txt does not name")
  endif()
endforeach()

# The licence and the notices are the repository's, word for word.
foreach(text LICENSE THIRD-PARTY-NOTICES)
  file(READ ${SOURCE_DIR}/${text} original)
  file(READ ${folder}/${text}.txt packaged)
  string(REPLACE "\r\n" "\n" packaged "${packaged}")
  if(NOT packaged STREQUAL original)
    message(FATAL_ERROR "${text}.txt in ${zip} is not the repository's ${text}")
  endif()
endforeach()

# The binaries are those whose notices the notices test checks; they are stripped: no symbol
# table, no debug sections.
file(GLOB binaries RELATIVE ${folder} ${folder}/*.exe ${folder}/*.dll)
foreach(binary IN LISTS binaries)
  if(NOT binary IN_LIST SHIPPED)
    message(FATAL_ERROR "${zip} holds ${binary}, whose notices the notices test does not check")
  endif()
  execute_process(COMMAND ${OBJDUMP} -h -t ${folder}/${binary}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE dumped)
  if(NOT dumped EQUAL 0 OR dump MATCHES "\\.debug_" OR NOT dump MATCHES "no symbols")
    message(FATAL_ERROR "the packaged ${binary} is not stripped")
  endif()
endforeach()
# Both binaries carry a version resource with the product's name and the copyright: the keys as
# UTF-16LE, the way the resource stores them.
foreach(binary cuxsum.dll cuxsum.exe)
  file(READ ${folder}/${binary} binary_hex HEX)
  foreach(key ProductName LegalCopyright)
    string(HEX "${key}" key_hex)
    string(REGEX REPLACE "(..)" "\\100" key_hex "${key_hex}")
    if(NOT binary_hex MATCHES "${key_hex}")
      message(FATAL_ERROR "${binary} has no ${key} in a version resource")
    endif()
  endforeach()
endforeach()
message(STATUS "${zip}: reproducible; ${members}, stripped, both binaries with their version "
               "resources")
