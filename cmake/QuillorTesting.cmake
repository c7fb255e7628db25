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

# quillor_add_gtest(NAME SOURCES src... [LIBRARIES lib...] [TIMEOUT s] [RESOURCE_LOCK name...]
#                   [NAME_PREFIX p] [WINE_STATE dir WINE_FIXTURE name]
#                   [SERIAL_CASES gtest-filter])
# A GoogleTest program whose cases ctest lists one by one, each with the build
# kind's prefix (and NAME_PREFIX) and label. Windows cases run in the build
# tree's prefix and require the wine fixture, or in the prefix of WINE_STATE
# with its own fixture (quillor_add_wine_prefix). Cases that share a resource
# of the prefix (a registry key, say) name it in RESOURCE_LOCK, so that a
# parallel ctest runs them one at a time. Cases matching SERIAL_CASES run with
# nothing else beside them (RUN_SERIAL).
function(quillor_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;NAME_PREFIX;WINE_STATE;WINE_FIXTURE;SERIAL_CASES" "SOURCES;LIBRARIES;RESOURCE_LOCK;FIXTURES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QUILLOR_SYSTEM_FONT_DIR="${QUILLOR_SYSTEM_FONT_DIR}"
        QUILLOR_FIXTURE_DIR="${QUILLOR_FIXTURE_DIR_SEEN}")
    set(props TIMEOUT ${ARG_TIMEOUT} LABELS ${QUILLOR_TEST_LABEL})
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
    if(fixtures)
        string(REPLACE ";" "\\;" fixtures "${fixtures}")
        list(APPEND props FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(ARG_RESOURCE_LOCK)
        string(REPLACE ";" "\\;" locks "${ARG_RESOURCE_LOCK}")
        list(APPEND props RESOURCE_LOCK "${locks}")
    endif()
    if(ARG_SERIAL_CASES)
        gtest_discover_tests(${name}
            TEST_PREFIX "${QUILLOR_TEST_PREFIX}${ARG_NAME_PREFIX}"
            TEST_FILTER "-${ARG_SERIAL_CASES}"
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 300
            PROPERTIES ${props})
        gtest_discover_tests(${name}
            TEST_PREFIX "${QUILLOR_TEST_PREFIX}${ARG_NAME_PREFIX}"
            TEST_FILTER "${ARG_SERIAL_CASES}"
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 300
            PROPERTIES ${props} RUN_SERIAL TRUE)
    else()
        gtest_discover_tests(${name}
            TEST_PREFIX "${QUILLOR_TEST_PREFIX}${ARG_NAME_PREFIX}"
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 300
            PROPERTIES ${props})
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
