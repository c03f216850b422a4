# Run after a test program is built (cmake -P, from vorna_list_after_build): asks the program
# for its test cases (--gtest_list_tests) and writes OUT, a ctest file with one test per case,
# the program run for that case alone through RUNNER (tests/support/run_to_the_end.sh, which
# fails a case that ends the program early or runs no test). The verdict is the runner's exit
# code, SKIP_CODE for a skipped case; no pattern in what a test prints decides it
# (gtest_discover_tests would add one that ctest cannot take back: a failed test that printed
# "[  SKIPPED ]" would count as skipped).
#
# With NAME and LAUNCHER (a display program), OUT holds one test NAME instead, the whole program
# run through the runner under LAUNCHER, disabled when every case is (DISABLED_): such a program
# would run no test, which fails.
#
#   -D PROGRAM=... -D RUNNER=... -D OUT=... -D WORKING_DIR=... -D LABEL=... -D TIMEOUT=...
#   -D SKIP_CODE=... [-D NAME=... -D LAUNCHER=...]

# The list holds every case, whatever the build's environment asks of a test run: the variables
# through which GoogleTest is told what to run and where to report (every GTEST_* flag, the
# filter, sharding and its status file, output among them; Bazel's TESTBRIDGE_* filter and
# fail-fast; XML_OUTPUT_FILE; TEST_PREMATURE_EXIT_FILE) and our VORNA_TEST_VERDICT are dropped
# before the program is asked. A filter in the build's environment would leave the other cases
# out of every later run, until the program is linked again; the others make the listing fail
# or write files.
execute_process(COMMAND "${CMAKE_COMMAND}" -E environment OUTPUT_VARIABLE environment RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake -E environment failed (${result})")
endif()
string(REGEX MATCHALL "\n(GTEST_|TESTBRIDGE_)[A-Za-z0-9_]*=" drop "\n${environment}")
list(TRANSFORM drop REPLACE "^\n(.*)=$" "\\1")
foreach(variable IN LISTS drop ITEMS XML_OUTPUT_FILE TEST_PREMATURE_EXIT_FILE VORNA_TEST_VERDICT)
  unset(ENV{${variable}})
endforeach()

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# "Suite." lines, each followed by "  Case" lines; what follows a "#" (a parameter) is dropped.
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(suite "")
set(script "")
set(enabled 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(suite AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${RUNNER}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
      "LABELS [==[${LABEL}]==] TIMEOUT ${TIMEOUT} SKIP_RETURN_CODE ${SKIP_CODE})\n")
    if(name MATCHES "(^|[./])DISABLED_")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    else()
      math(EXPR enabled "${enabled} + 1")
    endif()
  endif()
endforeach()
if(NAME AND NOT script STREQUAL "")
  string(CONCAT script
    "add_test([==[${NAME}]==] [==[${LAUNCHER}]==] [==[${RUNNER}]==] [==[${PROGRAM}]==])\n"
    "set_tests_properties([==[${NAME}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
    "LABELS [==[${LABEL}]==] TIMEOUT ${TIMEOUT} SKIP_RETURN_CODE ${SKIP_CODE})\n")
  if(enabled EQUAL 0)
    string(APPEND script "set_tests_properties([==[${NAME}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
endif()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests:\n${listing}")
endif()
file(WRITE "${OUT}" "${script}")
