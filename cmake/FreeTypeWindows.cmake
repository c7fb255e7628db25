# FreeType for the Windows build (and, instrumented, for the fuzz targets):
# Debian's source package with its patch series applied (the code of Debian's
# own libfreetype6, security fixes included), unpacked into the build tree at
# configure time and built as part of this project. Default driver and module set; PNG, HarfBuzz, Brotli and BZip2 off;
# zlib off makes FreeType use its bundled copy, so gzip'd fonts still open.
set(QUILLOR_FREETYPE_SOURCE "${CMAKE_BINARY_DIR}/_deps/freetype-src")
set(_quillor_freetype_stamp "${QUILLOR_FREETYPE_SOURCE}/.quillor-debian-version")
# The script does nothing when the patched tree is there; an older tree
# unpacked without the series has no stamp and is replaced.
execute_process(
    COMMAND bash "${CMAKE_SOURCE_DIR}/tools/fetch-freetype-source.sh" "${QUILLOR_FREETYPE_SOURCE}"
    RESULT_VARIABLE _quillor_fetch_result)
if(NOT _quillor_fetch_result EQUAL 0 OR NOT EXISTS "${_quillor_freetype_stamp}")
    message(FATAL_ERROR "No patched FreeType source for the Windows build (see the message above)")
endif()
file(STRINGS "${_quillor_freetype_stamp}" QUILLOR_FREETYPE_DEBIAN_VERSION LIMIT_COUNT 1)
set(QUILLOR_FREETYPE_DEBIAN_VERSION "${QUILLOR_FREETYPE_DEBIAN_VERSION}" CACHE INTERNAL
    "Debian version of the FreeType source the Windows build contains")
message(STATUS "FreeType built here: Debian's freetype ${QUILLOR_FREETYPE_DEBIAN_VERSION}, patch series applied")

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
