# The run's steps where they skip work, against literal values and against
# the plain formulation (linked in from cmaes_plain_search.cpp).
add_executable(cmaes_steps_test cmaes_steps_test.cpp cmaes_plain_search.cpp)
target_link_libraries(cmaes_steps_test PRIVATE cmaes_ls crmath GTest::gtest_main)
gtest_discover_tests(cmaes_steps_test TEST_PREFIX cmaes_steps. DISCOVERY_TIMEOUT 60)
