# i686-w64-mingw32.cmake: cross build of the 32-bit Windows plug-in with Debian's MinGW-w64.
# Used by the win32 preset; tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The -posix variants: GoogleTest needs std::mutex, which the win32-thread variant lacks.
set(CUXSUM_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CUXSUM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CUXSUM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CUXSUM_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${CUXSUM_MINGW_PREFIX}-objdump)
set(CMAKE_STRIP ${CUXSUM_MINGW_PREFIX}-strip)

# Headers and libraries come from the MinGW tree only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CUXSUM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The language run time goes into every binary, so that a clean Windows needs no extra DLL;
# ASLR and DEP as current toolchains mark them.
set(CUXSUM_WINDOWS_LINK_FLAGS "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CUXSUM_WINDOWS_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CUXSUM_WINDOWS_LINK_FLAGS}")
