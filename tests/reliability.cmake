# Reliability tests: the fault sweep through a fault-injecting build of the
# program, and concurrent runs of the real binary.

# The program with every allocation routed through the fault injector: for
# tests only, never installed.
add_executable(javapage_faults faults_main.cc)
target_link_libraries(javapage_faults PRIVATE javapage_core)

add_executable(fault_sweep_tests fault_sweep_test.cc)
target_link_libraries(fault_sweep_tests PRIVATE child_process GTest::gtest GTest::gtest_main)
target_compile_definitions(fault_sweep_tests PRIVATE
  JAVAPAGE_BINARY="$<TARGET_FILE:javapage>"
  JAVAPAGE_FAULTS_BINARY="$<TARGET_FILE:javapage_faults>")
add_dependencies(fault_sweep_tests javapage javapage_faults)
add_test(NAME fault_sweep_tests COMMAND fault_sweep_tests)

add_executable(concurrency_tests concurrency_test.cc)
target_link_libraries(concurrency_tests PRIVATE child_process GTest::gtest GTest::gtest_main)
target_compile_definitions(concurrency_tests PRIVATE JAVAPAGE_BINARY="$<TARGET_FILE:javapage>")
add_dependencies(concurrency_tests javapage)
add_test(NAME concurrency_tests COMMAND concurrency_tests)
