# Registers a GoogleTest program's cases with CTest one test suite at a time: run after the program
# is linked (see tavix_add_test_folder), it lists the cases and writes one CTest test per suite,
# named after the suite (`Suite`, or `Prefix/Suite` for a parameterised one) and running
# `--gtest_filter=Suite.*`. Starting a test program costs about half a second for a browser case
# (GTK, WebKit's web and network processes) and a tenth for a unit case, more than many cases take
# themselves, so a suite's cases share one start. A failure names the suite; the test's output names
# the case. The suites of `case_suites` below are the exception: one CTest test per case.
#
# Variables: TEST_EXECUTABLE, CTEST_FILE, TEST_EMULATOR (may be empty), TEST_LABEL, TEST_TIMEOUT,
# TEST_PROCESSORS, TEST_WORKING_DIRECTORY.
cmake_minimum_required(VERSION 3.16)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
  TIMEOUT 60
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the cases of ${TEST_EXECUTABLE} failed (${status}):\n${listing}${errors}")
endif()

# A suite line is flush left and ends in '.' (a typed suite adds "  # TypeParam = ..."); its cases
# follow, indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    list(APPEND "cases_of_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(emulator "")
if(TEST_EMULATOR)
  set(emulator "[==[${TEST_EMULATOR}]==] ")
endif()
# The Workday widget cases race the drivers' own time limits against a fixture that answers late on
# purpose (a catalog answering after 700 ms within the search's 2.3 s): they run with no other test
# beside them, since a machine loaded by the rest of the suite misses those limits.
set(serial_suites WorkdayWidgetFill)
# The suites whose cases each drive a whole preparation run (10 to 55 s a case, 40 to 150 s a
# suite, alone on two processors) are registered one CTest test per case (`Suite.Case`), so that
# none of them is the one long test that ends a run on two processors while the other sits idle.
# A case's own start (the program, its display) costs about a second.
set(case_suites Variants/WorkdayTenantVariantTest Variants/PreparationWorkdayVariantTest PreparationWholeRunTest
                SiteWidgetFill PreparationDriverTest PreparationStepDriverTest SignedInStepDriverTest)

set(content "# Written by cmake/TavixAddSuites.cmake from ${TEST_EXECUTABLE}\n")
foreach(suite IN LISTS suites)
  set(serial "")
  if(suite IN_LIST serial_suites)
    set(serial " RUN_SERIAL TRUE")
  endif()
  if(suite IN_LIST case_suites)
    set(tests "")
    foreach(case IN LISTS "cases_of_${suite}")
      list(APPEND tests "${suite}.${case}")
    endforeach()
  else()
    set(tests "${suite}")
  endif()
  foreach(test IN LISTS tests)
    if(test STREQUAL suite)
      set(filter "${suite}.*")
    else()
      set(filter "${test}")
    endif()
    string(APPEND content
      "add_test([==[${test}]==] ${emulator}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES"
      " LABELS [==[${TEST_LABEL}]==] TIMEOUT ${TEST_TIMEOUT} PROCESSORS ${TEST_PROCESSORS}${serial}"
      " WORKING_DIRECTORY [==[${TEST_WORKING_DIRECTORY}]==])\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
