# The framework's recommended warnings on every target of ours (not on the framework itself).
# A build with the tests turns them into errors everywhere; the program's and the benchmarks'
# own builds only show them, so a newer compiler's new warning cannot stop a user's build.
function(tav_use_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    if(TAV_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Tests and their support code always build with warnings as errors.
function(tav_use_strict_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    target_compile_options(${target} PRIVATE -Werror)
endfunction()

# One library per folder: every .cpp directly inside it (sub-folders are targets of their own).
# The program's libraries see src/ only; the project folder (for "sim/...") comes with the
# simulator, so only what links `sim` can include it.
function(tav_add_library target folder)
    set(roots "${PROJECT_SOURCE_DIR}/src")
    if(NOT folder MATCHES "^${PROJECT_SOURCE_DIR}/src/")
        list(APPEND roots "${PROJECT_SOURCE_DIR}")
    endif()
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
    if(NOT sources)
        # A folder whose code has not landed yet still gives its target to the ones above it.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${roots})
        target_link_libraries(${target} INTERFACE ${ARGN})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${roots})
    tav_use_warnings(${target})
    target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# One GoogleTest executable per test folder.
function(tav_add_test_folder target folder)
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    tav_use_strict_warnings(${target})
    target_compile_definitions(${target} PRIVATE TAV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
    if(TAV_THREAD_SANITIZER)
        # A data race fails the test that ran into it.
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
    endif()
endfunction()
