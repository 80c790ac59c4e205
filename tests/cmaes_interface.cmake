# The facade through the prefixed public header, as a user's program sees it.
add_executable(cmaes_interface_tests ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_interface_test.cpp)
target_link_libraries(cmaes_interface_tests PRIVATE cmaes_ls GTest::gtest_main)
gtest_discover_tests(cmaes_interface_tests TEST_PREFIX cmaes_interface. DISCOVERY_TIMEOUT 60)
