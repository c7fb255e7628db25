# The main dialog, the application run and the executable Quillor (Windows only).
# Included from the top-level CMakeLists.txt after every folder, so that the
# process entry can be chosen by what exists: the diagnostics layer's guarded
# WinMain (target quillor_process_entry) when it is there, else the plain entry.
add_library(quillor_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/main_dlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_run.cpp)
target_include_directories(quillor_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quillor_ui PUBLIC quillor_ui_parts quillor_platform quillor_conversion quillor_resource_ids
    comctl32 comdlg32 ole32 user32 gdi32)

if(TARGET quillor_process_entry)
    set(QUILLOR_ENTRY quillor_process_entry)
else()
    add_library(quillor_plain_entry OBJECT ${CMAKE_CURRENT_LIST_DIR}/plain_entry.cpp)
    target_link_libraries(quillor_plain_entry PRIVATE quillor_ui)
    set(QUILLOR_ENTRY quillor_plain_entry)
endif()

add_executable(Quillor WIN32)
target_link_libraries(Quillor PRIVATE ${QUILLOR_ENTRY} quillor_resources quillor_ui)
# The guarded entry insists on AppDLLs\dbghelp.dll beside the executable.
if(COMMAND quillor_add_appdlls)
    quillor_add_appdlls(Quillor)
endif()
