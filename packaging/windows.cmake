# The Windows zip, Quillor-<version>-win32.zip: the programs at the top,
# AppDLLs with the script that fetches the system's dbghelp.dll (Wine's copy
# beside the build's Quillor.exe is not for Windows and stays out), the
# read-me and the licences, all texts with Windows line ends.

# quillor_windows_text(IN OUT): a copy of a text file with Windows line ends,
# so that Notepad on any Windows shows it as written.
function(quillor_windows_text in out)
    file(GENERATE OUTPUT "${out}" INPUT "${in}" NEWLINE_STYLE CRLF)
endfunction()

set(CPACK_GENERATOR ZIP)
set(QUILLOR_ZIP_TOP "${PROJECT_NAME}-${PROJECT_VERSION}-win32")
set(QUILLOR_ZIP_NAME "${QUILLOR_ZIP_TOP}.zip")
set(CPACK_PACKAGE_FILE_NAME "${QUILLOR_ZIP_TOP}")

set(programs Quillor)
if(TARGET quillorc)
    quillor_add_version_info(quillorc DESCRIPTION "Quillor font to BMF converter, command line")
    list(APPEND programs quillorc)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION .)
if(QUILLOR_PDB_DEBUG_INFORMATION)
    # Each program's debugging information, which the crash report's call
    # stack needs, is in NAME.pdb beside NAME.exe.
    foreach(program IN LISTS programs)
        install(FILES "$<TARGET_FILE_DIR:${program}>/$<TARGET_FILE_BASE_NAME:${program}>.pdb" DESTINATION .)
    endforeach()
endif()

set(out "${CMAKE_CURRENT_BINARY_DIR}/zip")
quillor_windows_text("${CMAKE_CURRENT_SOURCE_DIR}/get-dbghelp.cmd" "${out}/get-dbghelp.cmd")
quillor_windows_text("${QUILLOR_LICENSE_FILE}" "${out}/LICENSE.txt")
quillor_windows_text("${QUILLOR_FREETYPE_SOURCE}/docs/FTL.TXT" "${out}/FreeType-License.txt")

# FreeType's licence asks binary distributions to credit it in their documentation.
file(STRINGS "${QUILLOR_FREETYPE_SOURCE}/include/freetype/freetype.h" ft_version
     REGEX "^#define FREETYPE_(MAJOR|MINOR|PATCH) ")
string(REGEX REPLACE ".*MAJOR +([0-9]+).*MINOR +([0-9]+).*PATCH +([0-9]+).*" "\\1.\\2.\\3"
       QUILLOR_FREETYPE_VERSION "${ft_version}")
file(STRINGS "${QUILLOR_FREETYPE_SOURCE}/README" ft_year REGEX "Copyright \\(C\\) [0-9]+-[0-9]+")
string(REGEX REPLACE ".*-([0-9]+).*" "\\1" QUILLOR_FREETYPE_YEAR "${ft_year}")
if(QUILLOR_FREETYPE_DEBIAN_VERSION)
    string(APPEND QUILLOR_FREETYPE_VERSION "\n(Debian's source package freetype ${QUILLOR_FREETYPE_DEBIAN_VERSION})")
endif()
set(QUILLOR_README_FREETYPE
"Quillor contains FreeType ${QUILLOR_FREETYPE_VERSION},
under the FreeType License (FreeType-License.txt). Portions of this
software are copyright (c) ${QUILLOR_FREETYPE_YEAR} The FreeType Project
(www.freetype.org). All rights reserved.")

# README.txt's list of what is in the zip, one row per file.
set(contents "")
function(quillor_readme_row file text)
    string(LENGTH "${file}" length)
    math(EXPR pad "25 - ${length}")
    string(REPEAT " " ${pad} spaces)
    set(contents "${contents}  ${file}${spaces}${text}\n" PARENT_SCOPE)
endfunction()
quillor_readme_row(Quillor.exe "the program: one window")
if(TARGET quillorc)
    quillor_readme_row(quillorc.exe "the same conversion from the command line")
    set(QUILLOR_README_CLI "
From the command line
---------------------

quillorc.exe converts without a window, for scripts and builds;
\"quillorc --help\" lists what it does, \"quillorc --version\" shows its version.
")
else()
    set(QUILLOR_README_CLI "")
endif()
if(QUILLOR_PDB_DEBUG_INFORMATION)
    foreach(program IN LISTS programs)
        quillor_readme_row(${program}.pdb "${program}.exe's debugging information, for crash reports")
    endforeach()
endif()
quillor_readme_row("AppDLLs\\get-dbghelp.cmd" "puts Windows' dbghelp.dll into AppDLLs (run it once)")
# The reader's sources, for programs and firmware that read or draw the fonts.
set(reader_files bmf_reader.h bmf_layout.h bmf_reader.c bmf_cfont.h bmf_cfont.c)
foreach(file IN LISTS reader_files)
    if(file MATCHES "^bmf_(reader|layout)")
        quillor_readme_row("reader\\${file}" "the BMF reader (C99): read, measure, draw BMF files")
    else()
        quillor_readme_row("reader\\${file}" "draws fonts compiled in (quillorc --format c)")
    endif()
endforeach()
quillor_readme_row("reader\\bmf-format.md" "the BMF file format, byte by byte")
quillor_readme_row(README.txt "this file")
quillor_readme_row(LICENSE.txt "Quillor's licence (MIT)")
quillor_readme_row(FreeType-License.txt "the FreeType License")
set(QUILLOR_README_CONTENTS "${contents}")
if(QUILLOR_PDB_DEBUG_INFORMATION)
    set(QUILLOR_README_SYMBOLS "The call stack shows function names, source files and lines from Quillor.pdb,
the debugging information beside Quillor.exe: keep the two together.")
else()
    set(QUILLOR_README_SYMBOLS "Quillor.exe carries its own debugging information, so the call stack shows
function names, source files and lines without any symbol files.")
endif()
set(title "Quillor ${PROJECT_VERSION} for Windows")
string(REGEX REPLACE "." "=" QUILLOR_README_UNDERLINE "${title}")
configure_file(README.txt.in "${CMAKE_CURRENT_BINARY_DIR}/README.txt" @ONLY)
quillor_windows_text("${CMAKE_CURRENT_BINARY_DIR}/README.txt" "${out}/README.txt")

install(FILES "${out}/README.txt" "${out}/LICENSE.txt" "${out}/FreeType-License.txt" DESTINATION .)
install(PROGRAMS "${out}/get-dbghelp.cmd" DESTINATION AppDLLs)
list(TRANSFORM reader_files PREPEND "${PROJECT_SOURCE_DIR}/reader/")
install(FILES ${reader_files} "${PROJECT_SOURCE_DIR}/docs/bmf-format.md" DESTINATION reader)
