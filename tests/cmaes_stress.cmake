# One record applied hundreds of thousands of times (a few seconds in a
# Release build; a tenth of the calls under the sanitizers).
add_executable(cmaes_stress_test cmaes_stress_test.cpp)
target_link_libraries(cmaes_stress_test PRIVATE cmaes_ls GTest::gtest_main)
if(EVO_SANITIZE)
  target_compile_definitions(cmaes_stress_test PRIVATE CMAES_STRESS_REDUCED=1)
endif()
gtest_discover_tests(cmaes_stress_test TEST_PREFIX cmaes_run. DISCOVERY_TIMEOUT 60)
