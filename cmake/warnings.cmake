# warnings.cmake: the warning sets every target of ours builds with, always fatal.

add_library(cuxsum_warnings INTERFACE)
target_compile_options(cuxsum_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

# The library and the tool also refuse silent narrowing: offsets and bytes are exact here.
add_library(cuxsum_strict_warnings INTERFACE)
target_link_libraries(cuxsum_strict_warnings INTERFACE cuxsum_warnings)
target_compile_options(cuxsum_strict_warnings INTERFACE -Wshadow -Wconversion -Wsign-conversion
                                                        -Wold-style-cast -Wcast-qual)
