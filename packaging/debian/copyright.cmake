# copyright.cmake: writes the Debian package's copyright file in Debian's machine-readable format:
# cuxsum's licence, and a paragraph for each third-party piece that the package's binaries hold
# (CLI11 and nlohmann-json in the tool, the GCC run-time code in both), with the version this
# build compiled in. The texts come from LICENSE and THIRD-PARTY-NOTICES; the pieces that only
# the Windows binaries hold have no place here.
# cuxsum_debian_copyright(OUTPUT): call once CUXSUM_CLI11_INCLUDE and CUXSUM_JSON_INCLUDE are
# found.

# The version a header states in `#define NAME "1.2.3"` or in three MAJOR, MINOR and PATCH macros.
function(cuxsum_header_version out)
  set(text "")
  foreach(header IN LISTS ARGN)
    if(EXISTS ${header})
      file(READ ${header} part)
      string(APPEND text "${part}")
    endif()
  endforeach()
  if(text MATCHES "#define CLI11_VERSION \"([0-9.]+)\"")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    return()
  endif()
  set(parts "")
  foreach(part MAJOR MINOR PATCH)
    if(NOT text MATCHES "#define NLOHMANN_JSON_VERSION_${part} ([0-9]+)")
      message(FATAL_ERROR "no version in ${ARGN}")
    endif()
    list(APPEND parts ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN parts . version)
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# The section of THIRD-PARTY-NOTICES headed `name`: the text between the rule under its heading
# and the rule of the next section, without the blank lines around it.
function(cuxsum_notice_section notices name out)
  set(rule "------------------------------------------------------------------------------")
  string(FIND "${notices}" "${rule}\n${name}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "THIRD-PARTY-NOTICES has no section ${name}")
  endif()
  string(SUBSTRING "${notices}" ${start} -1 rest)
  string(LENGTH "${rule}\n${name}\n" skip)
  string(SUBSTRING "${rest}" ${skip} -1 rest)
  string(FIND "${rest}" "${rule}\n" close)
  math(EXPR close "${close} + 79")
  string(SUBSTRING "${rest}" ${close} -1 rest)
  string(FIND "${rest}" "\n${rule}\n" next)
  string(SUBSTRING "${rest}" 0 ${next} rest)
  string(STRIP "${rest}" rest)
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

# A licence or notice text split in two: the copyright lines (its first paragraph, after an
# "MIT License" title) and the licence's words after them.
function(cuxsum_split_notice text copyright_out license_out)
  string(REGEX REPLACE "^MIT License\n\n" "" text "${text}")
  string(FIND "${text}" "\n\n" split)
  string(SUBSTRING "${text}" 0 ${split} copyright)
  math(EXPR split "${split} + 2")
  string(SUBSTRING "${text}" ${split} -1 license)
  set(${copyright_out} "${copyright}" PARENT_SCOPE)
  string(STRIP "${license}" license)
  set(${license_out} "${license}" PARENT_SCOPE)
endfunction()

# A text as the body of a field: each line indented by one blank, an empty line as " .".
function(cuxsum_field_body text out)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

function(cuxsum_debian_copyright output)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  file(READ ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES notices)
  cuxsum_header_version(cli11_version ${CUXSUM_CLI11_INCLUDE}/CLI/Version.hpp)
  cuxsum_header_version(json_version ${CUXSUM_JSON_INCLUDE}/nlohmann/json.hpp
                        ${CUXSUM_JSON_INCLUDE}/nlohmann/detail/abi_macros.hpp)
  set(CUXSUM_CLI11_VERSION ${cli11_version} PARENT_SCOPE)
  set(CUXSUM_JSON_VERSION ${json_version} PARENT_SCOPE)

  cuxsum_split_notice("${licence}" own_copyright expat)
  cuxsum_notice_section("${notices}" CLI11 cli11)
  cuxsum_split_notice("${cli11}" cli11_copyright bsd)
  cuxsum_notice_section("${notices}" nlohmann-json json)
  cuxsum_split_notice("${json}" json_copyright json_licence)
  if(NOT json_licence STREQUAL expat)
    message(FATAL_ERROR "nlohmann-json's licence is no longer the MIT licence of LICENSE")
  endif()
  cuxsum_notice_section("${notices}" "GCC run-time libraries" gcc)
  cuxsum_split_notice("${gcc}" gcc_copyright gcc_licence)
  foreach(text own_copyright cli11_copyright json_copyright gcc_copyright expat bsd gcc_licence)
    cuxsum_field_body("${${text}}" ${text})
  endforeach()
  string(REGEX REPLACE "^ " "" own_copyright "${own_copyright}")
  string(REGEX REPLACE "^ " "" cli11_copyright "${cli11_copyright}")
  string(REGEX REPLACE "^ " "" json_copyright "${json_copyright}")
  string(REGEX REPLACE "^ " "" gcc_copyright "${gcc_copyright}")
  string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")

  file(WRITE ${output} "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: cuxsum
Source: ${CUXSUM_HOMEPAGE}
Comment: The tool /usr/bin/cuxsum holds code of the header-only libraries CLI11
 and nlohmann-json, compiled in; the tool and the library libcuxsum.so.2 hold
 code of GCC's C++ standard library headers and support objects. The paths of
 these pieces are those they are compiled from in the build.

Files: *
Copyright: ${own_copyright}
License: Expat

Files: third_party/CLI/*
Copyright: ${cli11_copyright}
License: BSD-3-clause
Comment: CLI11 ${cli11_version}, which reads the tool's command line.

Files: third_party/nlohmann/*
Copyright: ${json_copyright}
License: Expat
Comment: nlohmann-json ${json_version}, which writes the tool's --json output.

Files: gcc/libstdc++-v3/* gcc/libgcc/*
Copyright: ${gcc_copyright}
License: GPL-3+ with GCC-Runtime-Library-3.1 exception
Comment: GCC ${gcc_major}'s libstdc++ and libgcc: the code that their headers and
 start-up objects put into every C++ program.

License: Expat
${expat}

License: BSD-3-clause
${bsd}

License: GPL-3+ with GCC-Runtime-Library-3.1 exception
${gcc_licence}
")
endfunction()
