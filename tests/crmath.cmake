# Correctly rounded functions: against MPFR on random arguments (10^7 and
# more per function in the Release build, a hundredth elsewhere), on hard
# cases for rounding and on special values.
find_package(MPFR REQUIRED)

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EVO_SANITIZE)
  set(_crmath_scale 1.0)
else()
  set(_crmath_scale 0.01)
endif()

add_executable(crmath_random_test ${CMAKE_CURRENT_SOURCE_DIR}/crmath_random_test.cpp)
target_compile_definitions(crmath_random_test PRIVATE CRMATH_TEST_SCALE=${_crmath_scale})
target_link_libraries(crmath_random_test PRIVATE crmath MPFR::mpfr
  GTest::gtest_main)
gtest_discover_tests(crmath_random_test TEST_PREFIX crmath. PROPERTIES TIMEOUT 900)

add_executable(crmath_cases_test ${CMAKE_CURRENT_SOURCE_DIR}/crmath_cases_test.cpp)
target_include_directories(crmath_cases_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/data)
target_link_libraries(crmath_cases_test PRIVATE crmath MPFR::mpfr
  GTest::gtest_main)
gtest_discover_tests(crmath_cases_test TEST_PREFIX crmath.)

add_executable(crmath_error_bound_test ${CMAKE_CURRENT_SOURCE_DIR}/crmath_error_bound_test.cpp)
target_compile_definitions(crmath_error_bound_test PRIVATE CRMATH_TEST_SCALE=${_crmath_scale})
target_link_libraries(crmath_error_bound_test PRIVATE crmath MPFR::mpfr
  GTest::gtest_main)
gtest_discover_tests(crmath_error_bound_test TEST_PREFIX crmath. PROPERTIES TIMEOUT 600)
unset(_crmath_scale)

# The same bytes whichever variants of the C library's functions the
# processor selects: both programs, full CMA-ES traces and the golden-record
# searches, run natively and with glibc forced to its generic variants.
add_executable(crmath_cmaes_traces ${CMAKE_CURRENT_SOURCE_DIR}/crmath_cmaes_traces.cpp)
target_link_libraries(crmath_cmaes_traces PRIVATE cmaes_ls)
file(GLOB _crmath_ee_ml_cases ${CMAKE_CURRENT_SOURCE_DIR}/data/ee_ml_cases/*/entrada.dat)
list(TRANSFORM _crmath_ee_ml_cases REPLACE "/entrada.dat$" "")
add_test(NAME crmath.same_bytes_on_generic_cpu
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/crmath/same_on_generic_cpu.sh
    $<TARGET_FILE:ee_ml> $<TARGET_FILE:cmaes_test> $<TARGET_FILE:crmath_cmaes_traces>
    $<TARGET_FILE:cmaes_golden_test> ${_crmath_ee_ml_cases})
set_tests_properties(crmath.same_bytes_on_generic_cpu PROPERTIES TIMEOUT 600)
unset(_crmath_ee_ml_cases)

add_executable(crmath_array_test ${CMAKE_CURRENT_SOURCE_DIR}/crmath_array_test.cpp)
target_include_directories(crmath_array_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/data)
target_link_libraries(crmath_array_test PRIVATE crmath GTest::gtest_main)
gtest_discover_tests(crmath_array_test TEST_PREFIX crmath.)
