# clang-tidy (rules in .clang-tidy) and cppcheck over the program's sources,
# as tests, so that a finding fails the suite like any other fault.
find_program(CLANG_TIDY clang-tidy REQUIRED)
find_program(CPPCHECK cppcheck REQUIRED)

# They run with the sanitizers' suite, whose longest cases wait more than they
# work: from its start, at the lowest priority, on the cores those leave.
add_test(NAME clang_tidy COMMAND nice -n 19 ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet ${PROGRAM_SOURCES}
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
add_test(NAME cppcheck
         COMMAND nice -n 19 ${CPPCHECK} --enable=warning,style,performance,portability --std=c++20
                 --error-exitcode=1 --inline-suppr --quiet -I src ${PROGRAM_SOURCES}
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(clang_tidy cppcheck PROPERTIES LABELS lint COST 2000)
