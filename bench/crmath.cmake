# Correctly rounded functions against the C library: ./build/bench/crmath_bench
add_executable(crmath_bench ${CMAKE_CURRENT_SOURCE_DIR}/crmath_bench.cpp)
target_link_libraries(crmath_bench PRIVATE crmath m)
