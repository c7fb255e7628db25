# Read after CMake's platform rules, once for each language enabled
# (CMAKE_USER_MAKE_RULES_OVERRIDE of toolchain-mingw-i686-clang.cmake), so each
# change is made only where it is not there yet.
find_program(QUILLOR_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
find_program(QUILLOR_PYTHON NAMES python3 REQUIRED)

foreach(lang C CXX)
    # winpthreads, which the posix libstdc++ and libgcc's emulated TLS call: GCC's
    # posix driver adds it by itself, clang's does not.
    if(DEFINED CMAKE_${lang}_STANDARD_LIBRARIES_INIT AND NOT " ${CMAKE_${lang}_STANDARD_LIBRARIES_INIT} " MATCHES " -lpthread ")
        string(APPEND CMAKE_${lang}_STANDARD_LIBRARIES_INIT " -lpthread")
    endif()
    # After each link: lld keeps the DWARF that the C run-time's and libstdc++'s
    # objects carry when it writes the PDB, and the PDB alone serves, so the
    # DWARF leaves the executable; the PDB's frame data goes too (see the script).
    if(DEFINED CMAKE_${lang}_LINK_EXECUTABLE AND NOT "${CMAKE_${lang}_LINK_EXECUTABLE}" MATCHES "--strip-debug")
        list(APPEND CMAKE_${lang}_LINK_EXECUTABLE
            "${QUILLOR_OBJCOPY} --strip-debug <TARGET>"
            "${QUILLOR_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/pdb-drop-frame-data.py <TARGET>")
    endif()
    # CodeView instead of DWARF wherever -g asks for debug information: CMake's
    # usual compile rule with -gcodeview, which on the link line would go unused.
    if(NOT DEFINED CMAKE_${lang}_COMPILE_OBJECT)
        set(CMAKE_${lang}_COMPILE_OBJECT
            "<CMAKE_${lang}_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -gcodeview -o <OBJECT> -c <SOURCE>")
    endif()
endforeach()
