# Fuzz targets: every tests/fuzz/<name>.cpp but the replay driver is one,
# with its seed corpus in tests/fuzz/corpus/<name>/. scripts/fuzz.sh builds
# them with clang and libFuzzer (EVO_FUZZ=ON) and runs each for a bounded
# time. Each target links the project's libraries (static, so a target
# pulls in only what it uses); one that needs more adds it here.
option(EVO_FUZZ "Build the libFuzzer targets of tests/fuzz (clang; see scripts/fuzz.sh)" OFF)
set(EVO_FUZZ_LIBRARIES cmaes_ls ee_ml_core)

file(GLOB _fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
list(FILTER _fuzz_sources EXCLUDE REGEX "/replay_main\\.cpp$")
if(EVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "EVO_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  foreach(_source IN LISTS _fuzz_sources)
    get_filename_component(_name ${_source} NAME_WE)
    add_executable(fuzz_${_name} ${_source})
    target_link_libraries(fuzz_${_name} PRIVATE ${EVO_FUZZ_LIBRARIES})
    target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()

# ee_ml's reading replayed once on its corpus with the project's compiler
# (the loaders' targets are replayed by their own fragment).
add_executable(fuzz_replay_ee_ml_input ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ee_ml_input.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(fuzz_replay_ee_ml_input PRIVATE ee_ml_core)
file(GLOB _ee_ml_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/ee_ml_input/*)
add_test(NAME ee_ml.fuzz_replay_input COMMAND fuzz_replay_ee_ml_input ${_ee_ml_seeds})
set_tests_properties(ee_ml.fuzz_replay_input PROPERTIES
  PASS_REGULAR_EXPRESSION "replayed [1-9][0-9]* inputs")
