# Exact save and load of the search record and of the random source, and a
# memetic run resumed in a fresh process.
add_executable(checkpoint_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/checkpoint_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/checkpoint_record_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/checkpoint_random_test.cpp)
target_link_libraries(checkpoint_tests PRIVATE cmaes_ls GTest::gtest_main)
gtest_discover_tests(checkpoint_tests TEST_PREFIX checkpoint. DISCOVERY_TIMEOUT 60)

add_executable(checkpoint_resume_helper ${CMAKE_CURRENT_SOURCE_DIR}/checkpoint_resume_helper.cpp)
target_link_libraries(checkpoint_resume_helper PRIVATE cmaes_ls)

add_executable(checkpoint_resume_test ${CMAKE_CURRENT_SOURCE_DIR}/checkpoint_resume_test.cpp)
target_link_libraries(checkpoint_resume_test PRIVATE GTest::gtest_main)
target_compile_definitions(checkpoint_resume_test PRIVATE
  CHECKPOINT_HELPER="$<TARGET_FILE:checkpoint_resume_helper>"
  CHECKPOINT_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(checkpoint_resume_test checkpoint_resume_helper)
gtest_discover_tests(checkpoint_resume_test TEST_PREFIX checkpoint. DISCOVERY_TIMEOUT 60)

# The loaders' fuzz targets, replayed once on their seed corpora with the
# project's compiler; libFuzzer runs them for longer.
foreach(fuzz_target record_load random_load)
  add_executable(fuzz_replay_${fuzz_target}
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${fuzz_target}.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(fuzz_replay_${fuzz_target} PRIVATE cmaes_ls)
  file(GLOB fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${fuzz_target}/*)
  add_test(NAME checkpoint.fuzz_replay_${fuzz_target} COMMAND fuzz_replay_${fuzz_target} ${fuzz_seeds})
  set_tests_properties(checkpoint.fuzz_replay_${fuzz_target} PROPERTIES
    PASS_REGULAR_EXPRESSION "replayed [1-9][0-9]* inputs")
endforeach()
