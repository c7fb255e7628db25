# Cross-compiles for 32-bit x86 Windows with clang and lld against MinGW-w64's
# headers and C run-time and the posix GCC 12's libstdc++ (the win32 thread
# model has no std::mutex, which GoogleTest needs). Debug information is
# CodeView, linked into a PDB beside each executable: Microsoft's dbghelp reads
# PDB files and no DWARF, Wine's reads both.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QUILLOR_MINGW_GCC_DIR /usr/lib/gcc/i686-w64-mingw32/12-posix)

set(CMAKE_C_COMPILER   clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET   i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_SYSROOT /usr/i686-w64-mingw32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# -femulated-tls: libstdc++ was built by GCC, whose thread-local variables are
# emulated on this target (libgcc's __emutls on winpthreads); with clang's native
# TLS, std::call_once would not even link.
# -fno-omit-frame-pointer everywhere, FreeType's and GoogleTest's code included:
# stack walks follow the EBP chain (see pdb-drop-frame-data.py).
set(CMAKE_C_FLAGS_INIT "-femulated-tls -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls -fno-omit-frame-pointer -isystem ${QUILLOR_MINGW_GCC_DIR}/include/c++ -isystem ${QUILLOR_MINGW_GCC_DIR}/include/c++/i686-w64-mingw32 -isystem ${QUILLOR_MINGW_GCC_DIR}/include/c++/backward")
# -B: GCC's crtbegin.o and crtend.o, which register the DWARF-2 unwind tables
# that C++ exceptions need (MinGW-w64's own are empty stand-ins for libunwind).
# --pdb= with no name writes NAME.pdb beside NAME.exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld --ld-path=ld.lld-14 -B${QUILLOR_MINGW_GCC_DIR} -L${QUILLOR_MINGW_GCC_DIR} -Wl,--pdb=")

# The rest (libraries, the step after each link) has to come after CMake's own
# platform rules.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686-clang-rules.cmake)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
