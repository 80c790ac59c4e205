# Cost of the observer: ./build/bench/observer_bench (Release build).
add_executable(observer_bench ${CMAKE_CURRENT_SOURCE_DIR}/observer_bench.cpp)
target_link_libraries(observer_bench PRIVATE cmaes_ls)
