# Read by ctest, not by cmake: registers one ctest test per GoogleTest suite of one test program.
# Expects TC_SUITES_PROGRAM (the test program) and TC_SUITES_DIR (its working folder).
#
# A suite's cases run in one process, one after another, as the program runs them by itself. Starting a sanitized
# test program costs far more than most cases, so one process per case would spend most of the test time starting
# programs.
if(NOT EXISTS "${TC_SUITES_PROGRAM}")
  get_filename_component(_tc_name "${TC_SUITES_PROGRAM}" NAME)
  add_test("${_tc_name}_NOT_BUILT" "${TC_SUITES_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${TC_SUITES_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${TC_SUITES_DIR}"
  OUTPUT_VARIABLE _tc_listing ERROR_VARIABLE _tc_errors RESULT_VARIABLE _tc_rc TIMEOUT 120)
get_filename_component(_tc_name "${TC_SUITES_PROGRAM}" NAME)
if(NOT _tc_rc EQUAL 0)
  # Shows up as a failing test instead of silently running nothing.
  add_test("${_tc_name}_LISTING_FAILED" "${TC_SUITES_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" _tc_lines "${_tc_listing}")
foreach(_tc_line IN LISTS _tc_lines)
  # Suite lines start in the first column and end with a dot (a comment may follow for typed suites).
  if(_tc_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(_tc_suite "${CMAKE_MATCH_1}")
    add_test("${_tc_suite}" "${TC_SUITES_PROGRAM}" "--gtest_filter=${_tc_suite}.*")
    set_tests_properties("${_tc_suite}" PROPERTIES
      WORKING_DIRECTORY "${TC_SUITES_DIR}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      # A suite that ran no case at all (a filter or listing fault) must not pass quietly.
      FAIL_REGULAR_EXPRESSION "\\[==========\\] 0 tests from 0 test suites ran")
  endif()
endforeach()
