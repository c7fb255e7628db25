# quillor_add_appdlls(target): puts the libraries that the diagnostics layer
# insists on into an "AppDLLs" folder beside the target's executable, after each
# build. Under Wine, Wine's own dbghelp.dll serves.
set(QUILLOR_DBGHELP_DLL "/usr/lib/i386-linux-gnu/wine/i386-windows/dbghelp.dll"
    CACHE FILEPATH "dbghelp.dll copied into AppDLLs beside each executable that needs it")

function(quillor_add_appdlls target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/AppDLLs"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUILLOR_DBGHELP_DLL}"
                "$<TARGET_FILE_DIR:${target}>/AppDLLs/dbghelp.dll"
        VERBATIM)
endfunction()
