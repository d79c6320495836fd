# clang-tidy (rules in .clang-tidy) and cppcheck over the program's sources,
# as tests, so that a finding fails the suite like any other fault.
find_program(CLANG_TIDY clang-tidy REQUIRED)
find_program(CPPCHECK cppcheck REQUIRED)

# They run with the sanitizers' suite, whose longest cases wait more than
# they work: from its start, at the lowest priority, on the cores those
# leave. clang-tidy takes one core, so it runs once for each room of the
# sources, side by side.
set(rooms ${PROGRAM_SOURCES})
list(TRANSFORM rooms REPLACE "^src/([^/]+)/.*" "\\1")
list(REMOVE_DUPLICATES rooms)
set(lint_tests cppcheck)
foreach(room IN LISTS rooms)
  set(sources ${PROGRAM_SOURCES})
  list(FILTER sources INCLUDE REGEX "^src/${room}/")
  add_test(NAME clang_tidy_${room} COMMAND nice -n 19 ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet ${sources}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  list(APPEND lint_tests clang_tidy_${room})
endforeach()
add_test(NAME cppcheck
         COMMAND nice -n 19 ${CPPCHECK} --enable=warning,style,performance,portability --std=c++20
                 --error-exitcode=1 --inline-suppr --quiet -I src ${PROGRAM_SOURCES}
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(${lint_tests} PROPERTIES LABELS lint COST 2000)
