# Correctly rounded functions against glibc, LLVM's libc (where installed)
# and glibc's vector library: ./build/bench/crmath_bench
include(${PROJECT_SOURCE_DIR}/crmath/llvm_libc_peer.cmake)
add_executable(crmath_bench ${CMAKE_CURRENT_SOURCE_DIR}/crmath_bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/crmath_bench_mvec.cpp)
# The AVX2 lanes of libmvec are passed in registers only where AVX2 is on.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/crmath_bench_mvec.cpp PROPERTIES COMPILE_OPTIONS -Wno-psabi)
target_link_libraries(crmath_bench PRIVATE crmath mvec m)
if(CRMATH_LLVM_LIBC_FOUND)
  target_link_libraries(crmath_bench PRIVATE crmath_llvm_libc)
endif()
# The first calls' cost in a fresh process: ./build/bench/crmath_first_call
add_executable(crmath_first_call ${CMAKE_CURRENT_SOURCE_DIR}/crmath_first_call.cpp)
target_link_libraries(crmath_first_call PRIVATE crmath)
