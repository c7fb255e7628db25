# Runs examples/host/draw_png on a BMF file that quillorc writes, then has
# CHECK decode the PNG and look at what was drawn.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${QUILLORC}" convert "${FONT}" --size 20 -o "${WORK}/font.bmf" --quiet
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quillorc could not convert ${FONT}")
endif()
execute_process(COMMAND "${DRAW_PNG}" "${WORK}/font.bmf" "Grüße aus Quillor" "${WORK}/text.png"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "draw_png failed: ${errors}")
endif()
execute_process(COMMAND "${CHECK}" "${WORK}/text.png" RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
message(STATUS "${said}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the PNG is not as drawn")
endif()
# A file that is not a BMF file is refused with a message.
execute_process(COMMAND "${DRAW_PNG}" "${FONT}" "text" "${WORK}/none.png" RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0 OR NOT errors MATCHES "no FONT magic" OR EXISTS "${WORK}/none.png")
    message(FATAL_ERROR "draw_png took a TrueType file for a BMF file: ${result} ${errors}")
endif()
