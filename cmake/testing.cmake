# testing.cmake: how every test is added, so that a cross build runs it under Wine.
#
# A test's COST, where it is set, is about its seconds on two cores: CTest starts the costliest
# first, so that in a fresh build tree (which has no times of earlier runs) no long suite starts
# last and keeps one core busy while the other idles.

# Every test of a cross build runs under Wine, whose prefix is made once before the first.
# Under the sanitizers every test runs with their options.
function(cuxsum_add_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  cuxsum_test_environment(${name})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Side by side, against the one server that the fixture started: Wine's clients failed to
    # start together only while an idle server could be shutting down, which a persistent one
    # never is.
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

# One persistent server serves every Wine program of the run and is stopped after the last.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
  add_test(NAME wine_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endif()

# A GoogleTest suite, and with CUXSUM_VALGRIND the same suite under valgrind's memcheck, whose
# every error fails the test. NOT_UNDER_MEMCHECK names the tests (a GoogleTest filter) that
# memcheck cannot run, such as reading a file's map after the file was cut short, which it takes
# for a bad read before the tool's own handler can answer it.
option(CUXSUM_VALGRIND "Also run the GoogleTest suites under valgrind memcheck" OFF)
function(cuxsum_add_suite name target)
  cmake_parse_arguments(SUITE "" "NOT_UNDER_MEMCHECK" "" ${ARGN})
  cuxsum_add_test(${name} ${target})
  if(CUXSUM_VALGRIND)
    find_program(CUXSUM_VALGRIND_COMMAND valgrind REQUIRED)
    set(filter "")
    if(SUITE_NOT_UNDER_MEMCHECK)
      set(filter "--gtest_filter=-${SUITE_NOT_UNDER_MEMCHECK}")
    endif()
    add_test(NAME memcheck_${name}
             COMMAND ${CUXSUM_VALGRIND_COMMAND} -q --error-exitcode=99 --leak-check=full
                     --errors-for-leak-kinds=definite,indirect $<TARGET_FILE:${target}> ${filter})
    # Under memcheck a suite takes many times as long: these start before the quick tests.
    set_tests_properties(memcheck_${name} PROPERTIES COST 10)
  endif()
endfunction()
