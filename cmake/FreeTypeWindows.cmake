# FreeType for the Windows build: Debian's source package, unpacked into the
# build tree at configure time and built as part of this project. Default
# driver and module set; PNG, HarfBuzz, Brotli and BZip2 off; zlib off makes
# FreeType use its bundled copy, so gzip'd fonts still open.
set(QUILLOR_FREETYPE_SOURCE "${CMAKE_BINARY_DIR}/_deps/freetype-src")
if(NOT EXISTS "${QUILLOR_FREETYPE_SOURCE}/CMakeLists.txt")
    message(STATUS "Fetching FreeType's source from Debian's source package")
    execute_process(
        COMMAND bash "${CMAKE_SOURCE_DIR}/tools/fetch-freetype-source.sh" "${QUILLOR_FREETYPE_SOURCE}"
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch FreeType's source (see above)")
    endif()
endif()

set(FT_DISABLE_HARFBUZZ ON CACHE BOOL "" FORCE)
set(FT_DISABLE_BROTLI ON CACHE BOOL "" FORCE)
set(FT_DISABLE_PNG ON CACHE BOOL "" FORCE)
set(FT_DISABLE_BZIP2 ON CACHE BOOL "" FORCE)
set(FT_DISABLE_ZLIB ON CACHE BOOL "" FORCE)
set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)

# FreeType is third-party code: build it quietly, without our warnings.
set(_quillor_saved_c_flags "${CMAKE_C_FLAGS}")
add_subdirectory("${QUILLOR_FREETYPE_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/freetype-build" EXCLUDE_FROM_ALL SYSTEM)
set(CMAKE_C_FLAGS "${_quillor_saved_c_flags}")
target_compile_options(freetype PRIVATE -w -O2)
add_library(Freetype::Freetype ALIAS freetype)
