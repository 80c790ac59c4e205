# The facade's per-generation observer.
add_executable(observer_tests ${CMAKE_CURRENT_SOURCE_DIR}/observer_test.cpp)
target_link_libraries(observer_tests PRIVATE cmaes_ls GTest::gtest_main)
gtest_discover_tests(observer_tests TEST_PREFIX observer. DISCOVERY_TIMEOUT 60)
