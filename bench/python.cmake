# The C++ baseline of the Python module's benchmark (bench/python_bench.py).
add_executable(python_baseline ${CMAKE_CURRENT_SOURCE_DIR}/python_baseline.cpp)
target_link_libraries(python_baseline PRIVATE cmaes_ls)
