# CMA-ES local search benchmark: ./build/bench/cmaes_bench (Release build).
# The per-step breakdown calls the run's own step methods, declared in the
# library's internal header search/cmaes_search.h.
add_executable(cmaes_bench ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_bench_steps.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_bench_flat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_bench_stops.cpp)
target_link_libraries(cmaes_bench PRIVATE cmaes_ls)
# The opt-in lazy decomposition against the default:
# ./build/bench/cmaes_lazy_bench (Release build).
add_executable(cmaes_lazy_bench ${CMAKE_CURRENT_SOURCE_DIR}/cmaes_lazy_bench.cpp)
target_link_libraries(cmaes_lazy_bench PRIVATE cmaes_ls)
