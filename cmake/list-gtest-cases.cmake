# Run after each test program is linked (cmake -P): writes what the program's
# --gtest_list_tests says into OUTPUT, which ctest then reads (QuillorGTestCases.cmake)
# without starting anything.
#
#   cmake -D EXECUTABLE=prog -D "LISTER=cmd;args" -D OUTPUT=file [-D TIMEOUT=s] -P list-gtest-cases.cmake
#
# LISTER runs the program (empty natively; tools/wine-run.sh for the Windows
# build). A program that cannot list its cases fails the build with its output.
if(NOT EXECUTABLE OR NOT OUTPUT)
    message(FATAL_ERROR "list-gtest-cases: EXECUTABLE and OUTPUT are required")
endif()
if(NOT TIMEOUT)
    set(TIMEOUT 300)
endif()
# A list of an earlier build must not stand for this one.
file(REMOVE "${OUTPUT}")
execute_process(
    COMMAND ${LISTER} "${EXECUTABLE}" --gtest_list_tests
    TIMEOUT ${TIMEOUT}
    OUTPUT_VARIABLE listed
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT listed MATCHES "\n  ")
    string(REPLACE ";" " " shown "${LISTER} ${EXECUTABLE} --gtest_list_tests")
    message(FATAL_ERROR "list-gtest-cases: '${shown}' did not list the program's cases"
        " (result: ${result}).\nOutput:\n${listed}\nErrors:\n${errors}")
endif()
string(REPLACE "\r" "" listed "${listed}")
file(WRITE "${OUTPUT}.tmp" "${listed}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
