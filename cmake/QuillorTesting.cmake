# Test plumbing shared by both kinds of build.
#
# Windows test programs run under Wine through tools/wine-run.sh, CMake's
# cross-compiling emulator, so one ctest drives native and Windows tests alike.
# All Windows tests require the "wine" fixture, which prepares the build tree's
# throw-away prefix (and an Xvfb display) first and stops both at the end.

include(GoogleTest)

if(QUILLOR_WINDOWS)
    set(QUILLOR_WINE_STATE "${CMAKE_BINARY_DIR}/wine")
    set(QUILLOR_WINE_RUN bash "${CMAKE_SOURCE_DIR}/tools/wine-run.sh" --state "${QUILLOR_WINE_STATE}")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLOR_WINE_RUN})

    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
        add_library(GTest::gmock ALIAS gmock)
    endif()

    set(QUILLOR_TEST_LABEL windows)

    # quillor_add_wine_prefix(FIXTURE STATE_DIR [NAME_PREFIX p]): a throw-away
    # prefix (and display) in STATE_DIR, prepared by the setup test of FIXTURE
    # and stopped by its cleanup test.
    function(quillor_add_wine_prefix fixture state)
        cmake_parse_arguments(ARG "" "NAME_PREFIX" "" ${ARGN})
        set(run bash "${CMAKE_SOURCE_DIR}/tools/wine-run.sh" --state "${state}")
        set(start ${QUILLOR_TEST_PREFIX}${ARG_NAME_PREFIX}wine.start)
        set(stop ${QUILLOR_TEST_PREFIX}${ARG_NAME_PREFIX}wine.stop)
        add_test(NAME ${start} COMMAND ${run} --start)
        set_tests_properties(${start} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300 LABELS windows)
        add_test(NAME ${stop} COMMAND ${run} --stop)
        set_tests_properties(${stop} PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60 LABELS windows)
    endfunction()

    quillor_add_wine_prefix(wine "${QUILLOR_WINE_STATE}")
else()
    find_package(GTest REQUIRED)
    set(QUILLOR_TEST_LABEL native)
endif()

# The path under which a test program sees a host file: Wine maps the Linux
# root to drive Z:.
function(quillor_host_path out path)
    if(QUILLOR_WINDOWS)
        set(${out} "Z:${path}" PARENT_SCOPE)
    else()
        set(${out} "${path}" PARENT_SCOPE)
    endif()
endfunction()

# Fonts from Debian's packages that tests may use (tools/setup-debian.sh installs them).
quillor_host_path(QUILLOR_SYSTEM_FONT_DIR "/usr/share/fonts")
# Fonts that the tests build themselves (tests/fixtures).
set(QUILLOR_FIXTURE_DIR "${CMAKE_BINARY_DIR}/fixtures")
quillor_host_path(QUILLOR_FIXTURE_DIR_SEEN "${QUILLOR_FIXTURE_DIR}")

# quillor_gtest_cases(TARGET [TEST_PREFIX p] [TEST_FILTER gtest-filter] [EXTRA_ARGS arg...]
#                     [WORKING_DIRECTORY dir] [PROPERTIES key value...] [RESOURCE_LOCK name...]
#                     [FIXTURES name...])
# One ctest test per GoogleTest case of TARGET, as gtest_discover_tests makes
# them, but listed when the program is built: right after the link the program
# is run once with --gtest_list_tests (Windows programs under Wine in a prefix
# of the build's own, without a display) and its list kept beside it; ctest
# reads that list (cmake/QuillorGTestCases.cmake) and starts nothing, so
# `ctest -N` runs no program and leaves nothing behind. A test is named
# TEST_PREFIX + Suite.Case, the name that --gtest_filter takes.
set(QUILLOR_GTEST_CASES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QuillorGTestCases.cmake")
set(QUILLOR_GTEST_LIST_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/list-gtest-cases.cmake")
if(QUILLOR_WINDOWS)
    set(QUILLOR_GTEST_LISTER bash "${CMAKE_SOURCE_DIR}/tools/wine-run.sh" --state "${CMAKE_BINARY_DIR}/wine-list" --no-display)
else()
    set(QUILLOR_GTEST_LISTER "")
endif()

function(quillor_gtest_cases target)
    cmake_parse_arguments(ARG "" "TEST_PREFIX;TEST_FILTER;WORKING_DIRECTORY"
        "EXTRA_ARGS;PROPERTIES;RESOURCE_LOCK;FIXTURES" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quillor_gtest_cases(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_WORKING_DIRECTORY)
        set(ARG_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}.gtest-cases")
    get_property(listed TARGET ${target} PROPERTY QUILLOR_GTEST_LIST_FILE SET)
    if(NOT listed)
        set_property(TARGET ${target} PROPERTY QUILLOR_GTEST_LIST_FILE "${list_file}")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -D "EXECUTABLE=$<TARGET_FILE:${target}>"
                    -D "LISTER=${QUILLOR_GTEST_LISTER}" -D "OUTPUT=${list_file}" -D TIMEOUT=300
                    -P "${QUILLOR_GTEST_LIST_SCRIPT}"
            BYPRODUCTS "${list_file}"
            VERBATIM)
    endif()
    get_property(count TARGET ${target} PROPERTY QUILLOR_GTEST_REGISTRATIONS)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(TARGET ${target} PROPERTY QUILLOR_GTEST_REGISTRATIONS ${count})

    get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}[${count}]_cases.cmake")
    string(CONCAT content
        "include([==[${QUILLOR_GTEST_CASES_SCRIPT}]==])\n"
        "quillor_gtest_add_cases(\n"
        "    LIST [==[${list_file}]==]\n"
        "    EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
        "    NOT_BUILT [==[${ARG_TEST_PREFIX}${target}_NOT_BUILT]==]\n"
        "    EXECUTOR [==[${executor}]==]\n"
        "    PREFIX [==[${ARG_TEST_PREFIX}]==]\n"
        "    FILTER [==[${ARG_TEST_FILTER}]==]\n"
        "    EXTRA_ARGS [==[${ARG_EXTRA_ARGS}]==]\n"
        "    WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]\n"
        "    PROPERTIES [==[${ARG_PROPERTIES}]==]\n"
        "    RESOURCE_LOCK [==[${ARG_RESOURCE_LOCK}]==]\n"
        "    FIXTURES [==[${ARG_FIXTURES}]==])\n")
    file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Every GoogleTest program of this tree is registered as above, also where a
# CMakeLists.txt calls CMake's gtest_discover_tests: its cases are listed at
# build time whatever DISCOVERY_MODE says.
function(gtest_discover_tests target)
    cmake_parse_arguments(ARG "" "TEST_PREFIX;TEST_FILTER;WORKING_DIRECTORY;DISCOVERY_MODE;DISCOVERY_TIMEOUT"
        "EXTRA_ARGS;PROPERTIES" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "gtest_discover_tests(${target}): ${ARG_UNPARSED_ARGUMENTS} is not supported here")
    endif()
    set(args TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_FILTER "${ARG_TEST_FILTER}")
    if(ARG_WORKING_DIRECTORY)
        list(APPEND args WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}")
    endif()
    quillor_gtest_cases(${target} ${args} EXTRA_ARGS ${ARG_EXTRA_ARGS} PROPERTIES ${ARG_PROPERTIES})
endfunction()

# quillor_add_gtest(NAME SOURCES src... [LIBRARIES lib...] [TIMEOUT s] [RESOURCE_LOCK name...]
#                   [FIXTURES name...] [NAME_PREFIX p] [WINE_STATE dir WINE_FIXTURE name]
#                   [PORTABLE_CASES gtest-filter | CASES gtest-filter] [COST n])
# A GoogleTest program whose cases ctest lists one by one (quillor_gtest_cases),
# each with the build kind's prefix (and NAME_PREFIX) and label. Windows cases
# run in the build tree's prefix and require the wine fixture, or in the prefix
# of WINE_STATE with its own fixture (quillor_add_wine_prefix). Cases that share
# a resource of the prefix (a registry key, say) name it in RESOURCE_LOCK, so
# that a parallel ctest runs them one at a time. Cases matching PORTABLE_CASES
# test logic that is the same on every platform: the native build runs them and
# the Windows build leaves them out, keeping under Wine what differs there.
# CASES, where given, are the only cases listed (in every build).
# COST is ctest's: of the tests ready to run, it starts those of the highest
# cost first, as long as it has no times of its own from an earlier run.
function(quillor_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;NAME_PREFIX;WINE_STATE;WINE_FIXTURE;PORTABLE_CASES;CASES;COST"
        "SOURCES;LIBRARIES;RESOURCE_LOCK;FIXTURES" ${ARGN})
    if(ARG_CASES AND ARG_PORTABLE_CASES)
        message(FATAL_ERROR "quillor_add_gtest(${name}): CASES and PORTABLE_CASES do not go together")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QUILLOR_SYSTEM_FONT_DIR="${QUILLOR_SYSTEM_FONT_DIR}"
        QUILLOR_FIXTURE_DIR="${QUILLOR_FIXTURE_DIR_SEEN}")
    set(props TIMEOUT ${ARG_TIMEOUT} LABELS ${QUILLOR_TEST_LABEL})
    if(ARG_COST)
        list(APPEND props COST ${ARG_COST})
    endif()
    set(fixtures ${ARG_FIXTURES})
    if(QUILLOR_WINDOWS)
        if(ARG_WINE_STATE)
            set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                "bash;${CMAKE_SOURCE_DIR}/tools/wine-run.sh;--state;${ARG_WINE_STATE}")
            list(APPEND fixtures ${ARG_WINE_FIXTURE})
        else()
            list(APPEND fixtures wine)
        endif()
    endif()
    set(cases TEST_PREFIX "${QUILLOR_TEST_PREFIX}${ARG_NAME_PREFIX}" RESOURCE_LOCK ${ARG_RESOURCE_LOCK}
        FIXTURES ${fixtures})
    if(QUILLOR_WINDOWS AND ARG_PORTABLE_CASES)
        quillor_gtest_cases(${name} ${cases} TEST_FILTER "-${ARG_PORTABLE_CASES}" PROPERTIES ${props})
    elseif(ARG_CASES)
        quillor_gtest_cases(${name} ${cases} TEST_FILTER "${ARG_CASES}" PROPERTIES ${props})
    else()
        quillor_gtest_cases(${name} ${cases} PROPERTIES ${props})
    endif()
endfunction()

# quillor_add_test(NAME COMMAND cmd... [TIMEOUT s]): a plain test command
# (a script or a non-GoogleTest program), labelled and fixtured like the others.
# FIXTURES_SETUP or FIXTURES_CLEANUP name a fixture that the test begins or ends.
function(quillor_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;FIXTURES_SETUP;FIXTURES_CLEANUP" "COMMAND" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_test(NAME ${QUILLOR_TEST_PREFIX}${name} COMMAND ${ARG_COMMAND})
    set_tests_properties(${QUILLOR_TEST_PREFIX}${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${QUILLOR_TEST_LABEL})
    if(ARG_FIXTURES_SETUP)
        set_tests_properties(${QUILLOR_TEST_PREFIX}${name} PROPERTIES FIXTURES_SETUP ${ARG_FIXTURES_SETUP})
    endif()
    if(ARG_FIXTURES_CLEANUP)
        set_tests_properties(${QUILLOR_TEST_PREFIX}${name} PROPERTIES FIXTURES_CLEANUP ${ARG_FIXTURES_CLEANUP})
    endif()
    if(QUILLOR_WINDOWS)
        set_tests_properties(${QUILLOR_TEST_PREFIX}${name} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endfunction()
