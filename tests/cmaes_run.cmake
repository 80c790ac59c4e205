# Tests of the CMA-ES run, the facade and the cmaes_test program.

add_executable(cmaes_run_tests
  cmaes_run_strategy.cpp
  cmaes_run_search.cpp
  cmaes_run_facade.cpp
  cmaes_run_trace.cpp)
# cmaes_strategy.h is internal to the run; the tests reach it through the
# library's own include directory.
target_link_libraries(cmaes_run_tests PRIVATE cmaes_ls crmath GTest::gtest_main)
gtest_discover_tests(cmaes_run_tests TEST_PREFIX cmaes_run. DISCOVERY_TIMEOUT 60)

add_executable(cmaes_run_driver_test cmaes_run_driver.cpp)
target_link_libraries(cmaes_run_driver_test PRIVATE GTest::gtest_main)
target_compile_definitions(cmaes_run_driver_test PRIVATE
  CMAES_TEST_EXE="$<TARGET_FILE:cmaes_test>"
  CMAES_EXPECTED_OUT="${CMAKE_CURRENT_SOURCE_DIR}/data/cmaes_test_expected.out")
add_dependencies(cmaes_run_driver_test cmaes_test)
gtest_discover_tests(cmaes_run_driver_test TEST_PREFIX cmaes_run. DISCOVERY_TIMEOUT 60)

# The program itself, as a user runs it: it checks its own result and
# exits with status 0 (the output is compared by the driver test above).
add_test(NAME cmaes_run.cmaes_test_program COMMAND cmaes_test)

# Whole searches against golden records made by the plain newmat-expression
# implementation: every result bit, the search state, the objective calls
# and the printed output must stay the same.
add_executable(cmaes_golden_test cmaes_golden_test.cpp)
target_link_libraries(cmaes_golden_test PRIVATE cmaes_ls crmath GTest::gtest)
target_compile_definitions(cmaes_golden_test PRIVATE
  CMAES_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/cmaes_golden")
gtest_discover_tests(cmaes_golden_test TEST_PREFIX cmaes_run. DISCOVERY_TIMEOUT 60)
