# Exact replacements of newmat in the CMA-ES run, against newmat itself:
# the own symmetric eigensolver against EigenValues, and the kernels that
# stand in for newmat expressions.

add_executable(symeig_tests symeig_test.cpp)
# symeig.h and cmaes_kernels.h are internal to the library; reached through
# its include directory.
target_link_libraries(symeig_tests PRIVATE cmaes_ls GTest::gtest_main)
gtest_discover_tests(symeig_tests TEST_PREFIX symeig. DISCOVERY_TIMEOUT 60)

add_executable(cmaes_speed_tests cmaes_speed_kernels.cpp)
target_link_libraries(cmaes_speed_tests PRIVATE cmaes_ls crmath GTest::gtest_main)
gtest_discover_tests(cmaes_speed_tests TEST_PREFIX cmaes_speed. DISCOVERY_TIMEOUT 60)
