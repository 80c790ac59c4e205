# ee_ml whole-run benchmark (run by hand: build/bench/ee_ml_bench).
add_executable(ee_ml_bench ${CMAKE_CURRENT_SOURCE_DIR}/ee_ml_bench.cpp)
target_compile_definitions(ee_ml_bench PRIVATE EE_ML_BIN="$<TARGET_FILE:ee_ml>")
target_link_libraries(ee_ml_bench PRIVATE crmath m)
add_dependencies(ee_ml_bench ee_ml)
