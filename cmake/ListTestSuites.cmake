# Writes the CTest file that runs each GoogleTest suite of one test program as one test. A test
# program's start (the sanitizer's runtime, the framework, the display and its fonts) costs far
# more than most tests, so it is paid once a suite, not once a test.
#
#   cmake -DEXECUTABLE=<test program> -DTEST_FILE=<file to write> -DTEST_ENVIRONMENT=<VAR=value>
#         -DTEST_TIMEOUT=<seconds> [-DTEST_LAUNCHER=<program that runs the test program>]
#         [-DLONG_SUITES=<suite;suite...>] -P ListTestSuites.cmake
#
# CTest starts the long suites first (a cost of their own) until its own timings of a run exist:
# on a clean checkout it would otherwise start them in the order of their numbers, last, and the
# run would end with one of them alone on a core.

cmake_minimum_required(VERSION 3.22)

foreach(name EXECUTABLE TEST_FILE TEST_ENVIRONMENT TEST_TIMEOUT)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "ListTestSuites: pass -D${name}=...")
    endif()
endforeach()

set(listing "${TEST_FILE}.json")
file(REMOVE "${listing}")
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${listing}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT EXISTS "${listing}")
    message(FATAL_ERROR "ListTestSuites: ${EXECUTABLE} did not list its tests (${result}):\n${output}")
endif()
file(READ "${listing}" json)
file(REMOVE "${listing}")

string(JSON count LENGTH "${json}" testsuites)
set(command "")
if(TEST_LAUNCHER)
    set(command "[==[${TEST_LAUNCHER}]==] ")
endif()
set(content "")
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON suite GET "${json}" testsuites ${index} name)
        string(APPEND content
               "add_test([==[${suite}]==] ${command}[==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
               "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] TIMEOUT ${TEST_TIMEOUT})\n")
        if(suite IN_LIST LONG_SUITES)
            string(APPEND content "set_tests_properties([==[${suite}]==] PROPERTIES COST 1000)\n")
        endif()
    endforeach()
endif()
file(WRITE "${TEST_FILE}" "${content}")
