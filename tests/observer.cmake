# The facade's per-generation observer.
add_executable(observer_tests ${CMAKE_CURRENT_SOURCE_DIR}/observer_test.cpp)
target_link_libraries(observer_tests PRIVATE cmaes_ls crmath GTest::gtest_main)
gtest_discover_tests(observer_tests TEST_PREFIX observer. DISCOVERY_TIMEOUT 60)

# The observer example and its plot, and the README section that shows them.
if(NOT Python3_EXECUTABLE)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
if(TARGET observe_search)
  add_test(NAME observer.plot_example
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/observer_plot_test.py
      $<TARGET_FILE:observe_search> ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/observer_plot)
  set_tests_properties(observer.plot_example PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
