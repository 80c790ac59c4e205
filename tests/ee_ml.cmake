# Tests of ee_ml.

set(EE_ML_DIR ${PROJECT_SOURCE_DIR}/ee-ml)
set(EE_ML_CASES ${CMAKE_CURRENT_SOURCE_DIR}/data/ee_ml_cases)

# Unit and whole-program tests. The program's functions come from
# ee_ml_core; the globals from ee_ml_globals.cpp. calloc is wrapped so the
# tests can see and fail the start-up allocations.
add_executable(ee_ml_tests
  ee_ml_globals.cpp
  ee_ml_generator_test.cpp
  ee_ml_input_test.cpp
  ee_ml_recombination_test.cpp
  ee_ml_mutation_test.cpp
  ee_ml_selection_test.cpp
  ee_ml_program_test.cpp
  ee_ml_options_test.cpp
  ee_ml_reading_test.cpp
  ee_ml_seeds_test.cpp)
target_include_directories(ee_ml_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(ee_ml_tests PRIVATE EE_ML_BIN="$<TARGET_FILE:ee_ml>"
                                              EE_ML_CASES="${EE_ML_CASES}")
target_link_libraries(ee_ml_tests PRIVATE ee_ml_core GTest::gtest GTest::gtest_main)
target_link_options(ee_ml_tests PRIVATE "LINKER:--wrap=calloc")
add_dependencies(ee_ml_tests ee_ml)
# A time limit on each: a choice of parents that never finishes must fail, not hang.
gtest_discover_tests(ee_ml_tests TEST_PREFIX "ee_ml." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120)

# Every shipped case: run in a scratch copy, stdout and status compared.
file(GLOB _ee_ml_cases LIST_DIRECTORIES true ${EE_ML_CASES}/*)
foreach(_dir ${_ee_ml_cases})
  if(IS_DIRECTORY ${_dir} AND EXISTS ${_dir}/expected.status)
    get_filename_component(_name ${_dir} NAME)
    add_test(NAME ee_ml.case.${_name}
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/ee_ml/run_case.sh $<TARGET_FILE:ee_ml> ${_dir})
  endif()
endforeach()

# The same program without optimisation: single-precision steps are real
# float stores, so the output must not depend on the optimisation level.
add_executable(ee_ml_O0 ${EE_ML_MAIN_SOURCE} ${EE_ML_CORE_SOURCES})
target_include_directories(ee_ml_O0 PRIVATE ${EE_ML_DIR})
target_compile_options(ee_ml_O0 PRIVATE -O0)
target_link_libraries(ee_ml_O0 PRIVATE crmath m)
add_test(NAME ee_ml.same_output_O0_O2
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/ee_ml/same_output.sh
                 $<TARGET_FILE:ee_ml> $<TARGET_FILE:ee_ml_O0>
                 ${EE_ML_CASES}/example_configuration/entrada.dat
                 ${EE_ML_CASES}/rand004_nx21_s11_a155_mu15_l80_g39/entrada.dat
                 ${EE_ML_CASES}/surplus_angles/entrada.dat
                 ${EE_ML_CASES}/seed_minus5/entrada.dat)

# The ee_ml commands in the README print what the README shows.
add_test(NAME ee_ml.readme_commands
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/ee_ml/readme_blocks.sh
                 ${PROJECT_SOURCE_DIR}/README.md $<TARGET_FILE:ee_ml> ${PROJECT_SOURCE_DIR})
