# CMA-ES local search benchmark: ./build/bench/cmaes_bench (Release build).
add_executable(cmaes_bench ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_bench.cpp)
target_link_libraries(cmaes_bench PRIVATE cmaes_ls)
