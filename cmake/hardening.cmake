# hardening.cmake: the hardening flags a Debian package's binaries are built with (those that
# Debian 12's dpkg-buildflags gives with hardening=+all), over every target of a Linux build:
# canaries and probes on the stack, the C library's checked calls, relocations read-only and
# bound at start-up, and position-independent programs. They change no result, only how a fault
# ends. (Branch marking, -fcf-protection, is not among them: Debian 12's start files lack it, so
# no program would carry it.) The sanitized builds hunt faults their own way and go without them.

option(CUXSUM_HARDENING "Build the Linux binaries with the distribution's hardening flags" ON)
if(CUXSUM_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CUXSUM_SANITIZE)
  # Redefined rather than defined: some compilers define it already.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection -Wformat -Werror=format-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()
