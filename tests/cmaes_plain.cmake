# The run against its plain newmat formulation: whole searches, every bit.
add_executable(cmaes_plain_test cmaes_plain_test.cpp cmaes_plain_search.cpp)
target_link_libraries(cmaes_plain_test PRIVATE cmaes_ls crmath GTest::gtest_main)
gtest_discover_tests(cmaes_plain_test TEST_PREFIX cmaes_run. DISCOVERY_TIMEOUT 60)
