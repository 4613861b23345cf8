# Writes the CTest file that runs each GoogleTest suite of one test program as one test. A test
# program's start (the sanitizer's runtime, the framework, the display and its fonts) costs far
# more than most tests, so it is paid once a suite, not once a test.
#
#   cmake -DEXECUTABLE=<test program> -DTEST_FILE=<file to write> -DTEST_ENVIRONMENT=<VAR=value>
#         -DTEST_TIMEOUT=<seconds> [-DTEST_LAUNCHER=<program that runs the test program>]
#         [-DLONG_SUITES=<suite;suite...>] [-DSPLIT_SUITES=<suite;suite...>] -P ListTestSuites.cmake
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
# One CTest test: a name, the GoogleTest filter it runs, and its rank among the long ones (-1: none).
macro(add_one name filter rank)
    string(APPEND content
           "add_test([==[${name}]==] ${command}[==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] TIMEOUT ${TEST_TIMEOUT})\n")
    if(NOT ${rank} EQUAL -1)
        math(EXPR cost "1000 - ${rank} * 10")
        string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES COST ${cost})\n")
    endif()
endmacro()
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON suite GET "${json}" testsuites ${index} name)
        # The longest first: the list names them in that order.
        list(FIND LONG_SUITES "${suite}" rank)
        if(suite IN_LIST SPLIT_SUITES)
            # A suite of many long tests, each waiting on the simulated studio most of its time:
            # run test by test, they fill the cores a single program would leave idle.
            string(JSON tests_count LENGTH "${json}" testsuites ${index} testsuite)
            math(EXPR last_test "${tests_count} - 1")
            foreach(test_index RANGE ${last_test})
                string(JSON test GET "${json}" testsuites ${index} testsuite ${test_index} name)
                add_one("${suite}.${test}" "${suite}.${test}" "${rank}")
            endforeach()
        else()
            add_one("${suite}" "${suite}.*" "${rank}")
        endif()
    endforeach()
endif()
file(WRITE "${TEST_FILE}" "${content}")
