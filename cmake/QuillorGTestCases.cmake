# Read by ctest (through each test program's include file, see
# quillor_gtest_cases in QuillorTesting.cmake): registers one ctest test per
# GoogleTest case from the list that the build wrote beside the program. Pure
# CMake: nothing is started, so `ctest -N` only reads files.

# The regular expression of a GoogleTest filter's patterns (':'-separated,
# '*' any text, '?' one character), matched against the whole name.
function(_quillor_gtest_filter_regex out patterns)
    set(alternatives "")
    string(REPLACE ":" ";" patterns "${patterns}")
    foreach(pattern IN LISTS patterns)
        if(pattern STREQUAL "")
            continue()
        endif()
        string(REGEX REPLACE "([][.+()^$|{}\\])" "\\\\\\1" pattern "${pattern}")
        string(REPLACE "*" ".*" pattern "${pattern}")
        string(REPLACE "?" "." pattern "${pattern}")
        list(APPEND alternatives "${pattern}")
    endforeach()
    if(alternatives)
        list(JOIN alternatives "|" joined)
        set(${out} "^(${joined})$" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# quillor_gtest_add_cases(LIST file EXECUTABLE exe NOT_BUILT name
#     [EXECUTOR cmd...] [PREFIX p] [FILTER gtest-filter] [EXTRA_ARGS arg...]
#     [WORKING_DIRECTORY dir] [PROPERTIES key value...] [RESOURCE_LOCK name...] [FIXTURES name...])
# Each case is the test PREFIX + Suite.Case, run alone with --gtest_filter.
# Without the list (the program is not built yet, or its listing failed) the
# one test NOT_BUILT stands for them and fails.
function(quillor_gtest_add_cases)
    cmake_parse_arguments(ARG "" "LIST;EXECUTABLE;NOT_BUILT;PREFIX;FILTER;WORKING_DIRECTORY"
        "EXECUTOR;EXTRA_ARGS;PROPERTIES;RESOURCE_LOCK;FIXTURES" ${ARGN})
    if(NOT EXISTS "${ARG_LIST}")
        add_test("${ARG_NOT_BUILT}" "${ARG_NOT_BUILT}")
        return()
    endif()

    set(positive "*")
    set(negative "")
    if(ARG_FILTER MATCHES "^([^-]*)-(.*)$")
        set(positive "${CMAKE_MATCH_1}")
        set(negative "${CMAKE_MATCH_2}")
    elseif(NOT ARG_FILTER STREQUAL "")
        set(positive "${ARG_FILTER}")
    endif()
    if(positive STREQUAL "")
        set(positive "*")
    endif()
    _quillor_gtest_filter_regex(take "${positive}")
    _quillor_gtest_filter_regex(leave "${negative}")

    file(STRINGS "${ARG_LIST}" lines)
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^  ([^ #]+)" AND NOT suite STREQUAL "")
            set(case "${suite}.${CMAKE_MATCH_1}")
            if(NOT case MATCHES "${take}" OR (leave AND case MATCHES "${leave}"))
                continue()
            endif()
            set(name "${ARG_PREFIX}${case}")
            add_test("${name}" ${ARG_EXECUTOR} "${ARG_EXECUTABLE}"
                "--gtest_filter=${case}" --gtest_also_run_disabled_tests ${ARG_EXTRA_ARGS})
            set_tests_properties("${name}" PROPERTIES
                WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                ${ARG_PROPERTIES})
            if(ARG_RESOURCE_LOCK)
                set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
            endif()
            if(ARG_FIXTURES)
                set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
            endif()
            if(case MATCHES "(^|\\.)DISABLED_")
                set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
            endif()
        endif()
    endforeach()
endfunction()
