# Writes a CTest test for each table (GoogleTest suite) of a unit test
# program, run after each build of it: its cases take microseconds, so that
# a process for each would cost far more than the cases themselves, under
# the sanitizers above all.
# Usage: cmake -DPROGRAM=exe -DOUTPUT=file.cmake -P gtest_tables.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests ended with ${status}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(tests "")
foreach(line IN LISTS lines)
  # A table's line is its name and a dot, then perhaps a comment on its
  # type; a case's line is indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(table ${CMAKE_MATCH_1})
    string(APPEND tests "add_test([=[${table}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${table}.*]=])\n")
  endif()
endforeach()
if(tests STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no table of cases")
endif()
file(WRITE ${OUTPUT} "${tests}")
