# sanitizers.cmake: AddressSanitizer and UndefinedBehaviorSanitizer over every target of a build.

option(CUXSUM_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CUXSUM_SANITIZE)
  # Any finding ends the run, so that a test cannot pass over it; -g1 gives reports their lines.
  set(CUXSUM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                             -fno-omit-frame-pointer -g1)
  add_compile_options(${CUXSUM_SANITIZER_FLAGS})
  add_link_options(${CUXSUM_SANITIZER_FLAGS})
endif()

# How the sanitized tests run: every report fatal, with its stack. LeakSanitizer runs only in
# 64-bit processes.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CUXSUM_DETECT_LEAKS 1)
else()
  set(CUXSUM_DETECT_LEAKS 0)
endif()
set(CUXSUM_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=${CUXSUM_DETECT_LEAKS}:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Gives a test the sanitizers' options in a sanitized build; elsewhere does nothing.
function(cuxsum_test_environment name)
  if(CUXSUM_SANITIZE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${CUXSUM_SANITIZER_ENVIRONMENT}")
  endif()
endfunction()
