# Who makes Quillor, as its settings key (HKCU\Software\Corvane\...) names the
# maker: shown in the Windows version resources, the packages and LICENSE.
set(QUILLOR_MAKER "Corvane")
set(QUILLOR_COPYRIGHT "Copyright (c) 2026 ${QUILLOR_MAKER}")

# quillor_add_version_info(target DESCRIPTION text): gives a Windows executable
# a VERSIONINFO resource (product, maker, copyright, the project's version and
# the file's own description).
function(quillor_add_version_info target)
    cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
    if(NOT ARG_DESCRIPTION)
        message(FATAL_ERROR "quillor_add_version_info(${target}): DESCRIPTION is required")
    endif()
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(QUILLOR_VI_DESCRIPTION "${ARG_DESCRIPTION}")
    set(QUILLOR_VI_INTERNAL_NAME "${output_name}")
    set(QUILLOR_VI_FILE_NAME "${output_name}${CMAKE_EXECUTABLE_SUFFIX}")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc")
    configure_file("${PROJECT_SOURCE_DIR}/resources/version_info.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
    target_link_libraries(${target} PRIVATE quillor_version)
    set_target_properties(${target} PROPERTIES QUILLOR_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
endfunction()
