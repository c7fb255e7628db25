# The native build's Debian package (cpack -G DEB): quillorc with its man page,
# the BMF reader as a static library with its header, a pkg-config file and a
# CMake package, the format's description and the licences. Its dependencies
# come from dpkg-shlibdeps' scan of what is in it.
if(QUILLOR_SANITIZE OR QUILLOR_FUZZ)
    return()  # sanitizer and fuzzing builds are for the tests, never for release
endif()
set(freetype_copyright /usr/share/doc/libfreetype6/copyright)
if(NOT EXISTS "${freetype_copyright}")
    message(STATUS "No Debian package: ${freetype_copyright} is missing (not a Debian system?)")
    return()
endif()

# Debian's own layout: multiarch library folder under /usr.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/quillor")
set(QUILLOR_DEB_MAINTAINER "${QUILLOR_MAKER} <quillor@corvane.example>")
set(made "${CMAKE_CURRENT_BINARY_DIR}/deb")

set(CPACK_GENERATOR DEB)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE QUILLOR_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME quillor)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLOR_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION "Quillor converts a scalable font (TrueType first of all, anything
FreeType opens) into BMF files: compact 8-bit anti-aliased bitmap fonts for
the character codes 0 to 255, as games and embedded displays read them.
.
This package holds quillorc, the command-line converter, and the BMF reader:
a small C99 static library with its header, a pkg-config file
(quillor-reader) and a CMake package (QuillorReader), with the description of
the file format.")

if(TARGET quillorc)
    install(TARGETS quillorc RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    # The man page is quillorc's own --help and --version, turned into roff.
    find_program(QUILLOR_HELP2MAN help2man REQUIRED)
    add_custom_command(OUTPUT "${made}/quillorc.1.gz"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${made}"
        COMMAND "${QUILLOR_HELP2MAN}" --no-info --no-discard-stderr
                "--name=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" --output=${made}/quillorc.1 $<TARGET_FILE:quillorc>
        COMMAND gzip -9nf "${made}/quillorc.1"
        DEPENDS quillorc
        COMMENT "Writing quillorc's man page with help2man")
    add_custom_target(quillorc_man ALL DEPENDS "${made}/quillorc.1.gz")
    install(FILES "${made}/quillorc.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

if(TARGET quillor_bmf_reader)
    set(QUILLOR_READER_LIB quillor_bmf_reader)
    get_target_property(reader_dir quillor_bmf_reader SOURCE_DIR)
    # Installed, the header sits in include/quillor; in the build tree it stays where it is.
    get_target_property(reader_includes quillor_bmf_reader INTERFACE_INCLUDE_DIRECTORIES)
    set(includes "")
    foreach(dir IN LISTS reader_includes)
        list(APPEND includes "$<BUILD_INTERFACE:${dir}>")
    endforeach()
    list(APPEND includes "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quillor>")
    set_target_properties(quillor_bmf_reader PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}" EXPORT_NAME bmf_reader)
    install(TARGETS quillor_bmf_reader EXPORT QuillorReaderTargets ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
    install(FILES "${reader_dir}/bmf_reader.h" "${reader_dir}/bmf_layout.h" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/quillor")

    set(cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/QuillorReader")
    install(EXPORT QuillorReaderTargets NAMESPACE Quillor:: DESTINATION "${cmake_dir}")
    include(CMakePackageConfigHelpers)
    configure_package_config_file(QuillorReaderConfig.cmake.in "${made}/QuillorReaderConfig.cmake"
        INSTALL_DESTINATION "${cmake_dir}")
    write_basic_package_version_file("${made}/QuillorReaderConfigVersion.cmake" COMPATIBILITY SameMajorVersion)
    install(FILES "${made}/QuillorReaderConfig.cmake" "${made}/QuillorReaderConfigVersion.cmake" DESTINATION "${cmake_dir}")

    set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
    file(RELATIVE_PATH QUILLOR_PC_TO_PREFIX "/root/${pc_dir}" /root)
    string(REGEX REPLACE "/$" "" QUILLOR_PC_TO_PREFIX "${QUILLOR_PC_TO_PREFIX}")
    configure_file(quillor-reader.pc.in "${made}/quillor-reader.pc" @ONLY)
    install(FILES "${made}/quillor-reader.pc" DESTINATION "${pc_dir}")
endif()

if(EXISTS "${PROJECT_SOURCE_DIR}/docs/bmf-format.md")
    install(FILES "${PROJECT_SOURCE_DIR}/docs/bmf-format.md" DESTINATION "${doc_dir}")
endif()

# copyright: the project's MIT licence, and FreeType's credit and licence as
# the libfreetype6 that quillorc runs on carries them.
file(READ "${QUILLOR_LICENSE_FILE}" expat)
string(REGEX REPLACE "^.*Copyright [^\n]*\n\n" "" expat "${expat}")
string(REGEX REPLACE "\n+$" "" expat "${expat}")
string(REGEX REPLACE "\n\n" "\n.\n" expat "${expat}")
string(REPLACE "\n" "\n " QUILLOR_DEB_EXPAT " ${expat}")
file(READ "${freetype_copyright}" freetype_text)
string(REGEX MATCH "\nLicense: FTL\n [^\n]*(\n [^\n]*)*" QUILLOR_DEB_FTL "${freetype_text}")
string(STRIP "${QUILLOR_DEB_FTL}" QUILLOR_DEB_FTL)
string(REGEX MATCH "Copyright: [0-9]+-([0-9]+)" _ "${freetype_text}")
set(QUILLOR_FREETYPE_YEAR "${CMAKE_MATCH_1}")
if(NOT QUILLOR_DEB_FTL OR NOT QUILLOR_FREETYPE_YEAR)
    message(FATAL_ERROR "Could not find FreeType's licence text and year in ${freetype_copyright}")
endif()
string(REGEX REPLACE "^Copyright \\(c\\) " "" QUILLOR_COPYRIGHT_YEARS "${QUILLOR_COPYRIGHT}")
configure_file(debian/copyright.in "${made}/copyright" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${freetype_copyright}")
install(FILES "${made}/copyright" DESTINATION "${doc_dir}")

# A native package's changelog, compressed as Debian keeps it.
add_custom_command(OUTPUT "${made}/changelog.gz"
    COMMAND gzip -9nc "${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog" > "${made}/changelog.gz"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog")
add_custom_target(quillor_deb_changelog ALL DEPENDS "${made}/changelog.gz")
install(FILES "${made}/changelog.gz" DESTINATION "${doc_dir}")
