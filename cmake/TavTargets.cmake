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

# The framework's headers (and GoogleTest's in the tests) are a quarter to a half of what compiling
# a batch of our files costs, read again for every batch: they are compiled once per build into a
# precompiled header that each batch loads. `kind` is "framework" or "tests"; the header's target
# (tav_framework_pch, tav_test_pch) is compiled with the same options as the targets that use it,
# which keep their own definitions (only the header's are compared). A target or file compiled
# with other options (optimised code) does without.
option(TAV_PRECOMPILED_HEADERS "Compile the framework's headers once per build" ON)
function(tav_add_precompiled_headers target kind)
    if(NOT TAV_PRECOMPILED_HEADERS)
        return()
    endif()
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
    if(NOT EXISTS "${empty}")
        file(WRITE "${empty}" "")
    endif()
    add_library(${target} OBJECT "${empty}")
    if(kind STREQUAL "tests")
        tav_use_strict_warnings(${target})
    else()
        tav_use_warnings(${target})
    endif()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    # Every user links the platform layer, whose GLib flags bring -pthread; so does the header.
    target_compile_options(${target} PRIVATE -pthread)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without the header files' times in it, a header ccache brings back is still valid.
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    target_link_libraries(${target} PRIVATE juce_modules)
endfunction()

function(tav_use_precompiled_headers target kind)
    if(NOT TAV_PRECOMPILED_HEADERS)
        return()
    endif()
    if(kind STREQUAL "tests")
        target_precompile_headers(${target} REUSE_FROM tav_test_pch)
    else()
        target_precompile_headers(${target} REUSE_FROM tav_framework_pch)
    endif()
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
    tav_use_precompiled_headers(${target} framework)
    target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# The test folders whose programs the ThreadSanitizer build runs: the layers where threads meet
# (the transport's and the controller's threads, the knob reader, the services' workers) and the
# windows that start workers (the monitor panel's store and profiler among them). The pages that
# run on the message thread alone are left to the
# first build, and so are the platform and simulator folders, whose threads the layers above
# them run under this build too.
set(TAV_THREAD_TEST_TARGETS
    hnet_tests node_tests knob_tests adapter_tests core_tests
    calibration_tests cloud_tests firmware_tests remote_tests
    ui_common_tests ui_panel_tests ui_calibration_tests ui_cloud_tests ui_firmware_tests ui_remote_tests)

# How the sanitized tests run: leaks fail them too. The windows allocate and free at every step,
# and each allocation records its call stack and each freed block waits in a quarantine: ten
# frames still show where a block came from, and 64 MB of freed blocks still catch the uses after
# free of a test's steps; the framework's defaults (30 frames, 256 MB) made the window tests two
# to four times slower.
set(TAV_ASAN_TEST_OPTIONS "detect_leaks=1:malloc_context_size=10:quarantine_size_mb=64")

# The suites that take longest, longest first (the roads above all): CTest starts them first.
set(TAV_LONG_TEST_SUITES
    FirstRoad PanelReplacedRoad WooferSystemEndToEnd Application MonitorPanel MainMenusTest
    ConfirmedCalibrationRoad ShutDownRoad Places/ChangeUnderAQuestion SetupBackup MeasurementWindow CloudLoginDialogs)
# Of those, the suites CTest runs test by test (each test a program run of its own).
set(TAV_SPLIT_TEST_SUITES FirstRoad PanelReplacedRoad ShutDownRoad)

# One GoogleTest executable per test folder; CTest runs each of its suites as one test.
# In the ThreadSanitizer build a folder not on the list above is built only when asked.
function(tav_add_test_folder target folder)
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    tav_use_strict_warnings(${target})
    tav_use_precompiled_headers(${target} tests)
    # Each test file keeps its helpers and fixtures in a namespace of its own, TAV_FILE_ID: in a
    # batched build every file gets a distinct one, so files of one folder may reuse names.
    foreach(source ${sources})
        file(STRINGS "${source}" opening REGEX "^namespace TAV_FILE_ID$" LIMIT_COUNT 1)
        if(NOT opening)
            message(FATAL_ERROR "${source}: put everything after the includes into `namespace TAV_FILE_ID { namespace { ... } }`")
        endif()
    endforeach()
    if(CMAKE_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD_UNIQUE_ID TAV_FILE_ID)
    else()
        target_compile_definitions(${target} PRIVATE TAV_FILE_ID=tav_test_file)
    endif()
    target_compile_definitions(${target} PRIVATE TAV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
    if(TAV_SANITIZE)
        # A position-dependent test program has its addresses fixed when it is linked: each of the
        # hundreds of suite runs skips relocating the whole program at its start.
        target_link_options(${target} PRIVATE -no-pie)
    endif()
    if(TAV_THREAD_SANITIZER AND NOT target IN_LIST TAV_THREAD_TEST_TARGETS)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        return()
    endif()

    if(TAV_THREAD_SANITIZER)
        # A data race fails the test that ran into it.
        set(environment "TSAN_OPTIONS=halt_on_error=1")
    else()
        set(environment "ASAN_OPTIONS=${TAV_ASAN_TEST_OPTIONS}")
    endif()
    # Tests that show windows run each on a display of its own (tests/own-display.sh).
    set(launcher "")
    if("ui_test_support" IN_LIST ARGN OR "app_test_support" IN_LIST ARGN)
        set(launcher "${PROJECT_SOURCE_DIR}/tests/own-display.sh")
    endif()
    set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -DEXECUTABLE=$<TARGET_FILE:${target}> -DTEST_FILE=${suites_file}
                "-DTEST_ENVIRONMENT=${environment}" -DTEST_TIMEOUT=900 "-DTEST_LAUNCHER=${launcher}"
                "-DLONG_SUITES=${TAV_LONG_TEST_SUITES}" "-DSPLIT_SUITES=${TAV_SPLIT_TEST_SUITES}"
                -P "${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake"
        BYPRODUCTS "${suites_file}"
        VERBATIM)
    # Until the program is built, CTest shows one failing placeholder for it.
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(WRITE "${include_file}"
         "if(EXISTS [==[${suites_file}]==])\n"
         "    include([==[${suites_file}]==])\n"
         "else()\n"
         "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
