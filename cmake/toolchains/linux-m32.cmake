# linux-m32.cmake: 32-bit x86 Linux programs from the 64-bit compilers (gcc-multilib), so that
# the host's 4-byte-pointer record layouts are built and run natively. Used by the m32 presets.

# Compile flags reach the link line too, so the two cover every object and every program.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
