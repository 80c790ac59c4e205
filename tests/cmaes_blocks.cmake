# Building blocks of the CMA-ES local search: helpers, safeguards, random
# source, search state and box handling.
add_executable(cmaes_blocks_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_blocks_random.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_blocks_helpers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_blocks_safeguards.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_blocks_bounds.cpp)
target_link_libraries(cmaes_blocks_tests PRIVATE cmaes_ls crmath GTest::gtest_main)
gtest_discover_tests(cmaes_blocks_tests)
