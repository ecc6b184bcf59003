# source_date.cmake: the date the packages give their files: SOURCE_DATE_EPOCH when the one who
# builds sets it, else the date of the latest entry of packaging/debian/changelog, as Debian's
# own builds take it. CPack reads this file before it packs (its project config file) and sets
# SOURCE_DATE_EPOCH from the changelog when it is not set, so that what it runs dates by it too:
# strip, which stamps a Windows binary's header, and dpkg-deb.
#   cuxsum_changelog_epoch(CHANGELOG OUT): OUT is the date of CHANGELOG's latest entry, in
#   seconds since 1970 (UTC).
#   cuxsum_date_files(FOLDER): gives every file and folder in FOLDER that date.

function(cuxsum_changelog_epoch changelog out)
  file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: the latest entry has no date: ${trailer}")
  endif()
  set(month_name ${CMAKE_MATCH_2})
  set(zone_sign ${CMAKE_MATCH_7})
  set(date_parts "")
  foreach(index 1 3 4 5 6 8 9)
    list(APPEND date_parts ${CMAKE_MATCH_${index}})
  endforeach()
  # Without leading zeros, which math() would not read as decimal.
  list(TRANSFORM date_parts REPLACE "^0+([0-9])" "\\1")
  list(GET date_parts 0 day)
  list(GET date_parts 1 year)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  # Days since 1970-01-01 of the civil date, counted in eras of 400 years that start on 1 March.
  math(EXPR month_from_march "(${month} + 10) % 12")
  if(month LESS 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR year_of_era "${year} % 400")
  math(EXPR days "(${year} / 400) * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 \
                  - ${year_of_era} / 100 + (153 * ${month_from_march} + 2) / 5 + ${day} - 1 - 719468")
  list(SUBLIST date_parts 2 -1 clock)
  list(GET clock 0 hours)
  list(GET clock 1 minutes)
  list(GET clock 2 seconds)
  list(GET clock 3 zone_hours)
  list(GET clock 4 zone_minutes)
  math(EXPR epoch "${days} * 86400 + ${hours} * 3600 + ${minutes} * 60 + ${seconds} \
                   - (${zone_sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

function(cuxsum_date_files folder)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is no number of seconds: '$ENV{SOURCE_DATE_EPOCH}'")
  endif()
  file(GLOB_RECURSE dated LIST_DIRECTORIES true ${folder}/*)
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${folder} ${dated}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Read by CPack, which knows the changelog's date from the build.
if(DEFINED CPACK_CUXSUM_SOURCE_DATE_EPOCH AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CUXSUM_SOURCE_DATE_EPOCH})
endif()
