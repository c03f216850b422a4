# vorna_library(name DIRS dir... [EXCLUDE regex] DEPS target...)
# One static library per subsystem, made of every source below the given folders.
function(vorna_library name)
  cmake_parse_arguments(VL "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS VL_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  if(VL_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${VL_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${VL_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${VL_DEPS})
  endif()
endfunction()

# The checkout holding this file (the test programs' main() and launcher are found from it).
get_filename_component(VORNA_ROOT_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# A test program tells ctest its verdict by its exit code, from the main() of the
# vorna_test_main library (tests/support/test_main.cpp): 77 when every test it ran was skipped.
# Every test program runs through the runner, which takes the verdict the tests reached from a
# file the main writes, and fails the program when there is none, when it ran no test or when
# its exit code is not the verdict's.
set(VORNA_TEST_SKIP_CODE 77)
set(VORNA_TEST_RUNNER "${VORNA_ROOT_DIR}/tests/support/run_to_the_end.sh")

# vorna_without_tests(): for a build configured without its tests. ctest's list of the tests of
# an earlier configuration would stay in the build folder, and ctest would run those programs as
# they were last built; without it ctest finds no tests, which fails the test command.
function(vorna_without_tests)
  file(REMOVE "${CMAKE_BINARY_DIR}/CTestTestfile.cmake")
endfunction()

# Every test of the build has a time limit (TIMEOUT), so that a test that hangs fails instead of
# stalling the whole run; a test without one fails the configuration.
# vorna_check_time_limits_later(): checks the tests of the current directory once it has been
# read (so tests added after the call count too). vorna_tests and vorna_display_tests call it; a
# directory that adds tests otherwise calls it itself. The cases of vorna_tests get their limit
# when they are listed.
function(vorna_check_time_limits_later)
  get_property(scheduled DIRECTORY PROPERTY VORNA_TIME_LIMITS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY VORNA_TIME_LIMITS_SCHEDULED TRUE)
    cmake_language(DEFER CALL vorna_check_time_limits)
  endif()
endfunction()
# The check of the current directory; the tests checked are noted for vorna_check_every_time_limit.
function(vorna_check_time_limits)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT limit)
    if(NOT limit)
      message(SEND_ERROR "test ${test} has no TIMEOUT")
    endif()
  endforeach()
  set_property(DIRECTORY PROPERTY VORNA_TIME_LIMITS_CHECKED "${tests}")
endfunction()
# At the end of the top directory, once every directory has been read: checks the top directory's
# own tests, and fails on a test of any other directory that its own check did not see (CMake
# reads a test's properties only in the directory that added it).
function(vorna_check_every_time_limit)
  vorna_check_time_limits()
  get_property(dirs DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(below DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${below})
    get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
    get_property(checked DIRECTORY "${dir}" PROPERTY VORNA_TIME_LIMITS_CHECKED)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST checked)
        message(SEND_ERROR "test ${test} has no checked TIMEOUT: its directory ${dir} adds tests "
          "without vorna_check_time_limits_later(), or after its check ran")
      endif()
    endforeach()
  endwhile()
endfunction()
get_property(vorna_time_limits_scheduled GLOBAL PROPERTY VORNA_EVERY_TIME_LIMIT_SCHEDULED)
if(NOT vorna_time_limits_scheduled)
  set_property(GLOBAL PROPERTY VORNA_EVERY_TIME_LIMIT_SCHEDULED TRUE)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vorna_check_every_time_limit)
endif()

# vorna_list_after_build(target subsystem timeout [NAME name LAUNCHER launcher]): once `target` is
# built, its test cases are listed (cmake/VornaListTests.cmake) into the ctest file of this
# directory: each case a ctest test of its own, or with NAME the whole program one test under
# LAUNCHER. A program not built yet is one test that fails.
function(vorna_list_after_build target subsystem timeout)
  cmake_parse_arguments(VL "" "NAME;LAUNCHER" "" ${ARGN})
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(one)
  if(VL_NAME)
    set(one -D "NAME=${VL_NAME}" -D "LAUNCHER=${VL_LAUNCHER}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${listed}"
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>" -D "RUNNER=${VORNA_TEST_RUNNER}"
            -D "OUT=${listed}" ${one}
            -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "LABEL=${subsystem}" -D "TIMEOUT=${timeout}"
            -D "SKIP_CODE=${VORNA_TEST_SKIP_CODE}" -P "${VORNA_ROOT_DIR}/cmake/VornaListTests.cmake"
    VERBATIM)
  set(loader "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${loader}"
    "if(EXISTS \"${listed}\")\n  include(\"${listed}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${loader}")
endfunction()

# vorna_tests(subsystem LIBS target...): one test program per tests/<subsystem>/test_*.cpp, linked
# with the given libraries; each test case is a ctest test of its own, listed once the program
# is built, run through the runner.
function(vorna_tests subsystem)
  cmake_parse_arguments(VT "" "" "LIBS" ${ARGN})
  vorna_check_time_limits_later()
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    string(REGEX REPLACE "^test_" "" stem "${stem}")
    set(target "${subsystem}_${stem}")
    add_executable(${target} ${file})
    target_link_libraries(${target} PRIVATE ${VT_LIBS} vorna_test_main Threads::Threads)
    vorna_list_after_build(${target} ${subsystem} 300)
  endforeach()
endfunction()

# vorna_display_tests(subsystem LIBS target...): like vorna_tests, for programs that need an X
# display. Each program runs as one ctest test under tests/window/run_with_display.sh, which
# gives the whole run one private Xvfb (every test case of the program shares it, one after the
# other), so no two programs ever share a display or its clipboard. The program runs through the
# runner inside it; the launcher returns the runner's exit code: the program is skipped when
# every test it ran was skipped, failed when it ended before its last test did or ran none. A
# program whose every case is DISABLED_ is a disabled test (it is listed once built, as above).
function(vorna_display_tests subsystem)
  cmake_parse_arguments(VT "" "" "LIBS" ${ARGN})
  vorna_check_time_limits_later()
  set(launcher "${VORNA_ROOT_DIR}/tests/window/run_with_display.sh")
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    string(REGEX REPLACE "^test_" "" stem "${stem}")
    set(target "${subsystem}_${stem}")
    add_executable(${target} ${file})
    target_link_libraries(${target} PRIVATE ${VT_LIBS} vorna_test_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE VORNA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    vorna_list_after_build(${target} ${subsystem} 600 NAME ${target} LAUNCHER "${launcher}")
  endforeach()
endfunction()
