# warnings.cmake: the warning sets every target of ours builds with, fatal with CUXSUM_WERROR.

# Every preset, and so CI, makes warnings errors. A plain build does not, so that a newer
# compiler's new warnings cannot stop a user from building a release.
option(CUXSUM_WERROR "Treat warnings as errors (on in every preset)" OFF)

add_library(cuxsum_warnings INTERFACE)
target_compile_options(cuxsum_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(CUXSUM_WERROR)
  target_compile_options(cuxsum_warnings INTERFACE -Werror)
endif()

# The library and the tool also refuse silent narrowing: offsets and bytes are exact here.
add_library(cuxsum_strict_warnings INTERFACE)
target_link_libraries(cuxsum_strict_warnings INTERFACE cuxsum_warnings)
target_compile_options(cuxsum_strict_warnings INTERFACE -Wshadow -Wconversion -Wsign-conversion
                                                        -Wold-style-cast -Wcast-qual)
