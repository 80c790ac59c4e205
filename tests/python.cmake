# Tests of the Python module, run with pytest; only when the module is built
# and pytest is there (Debian: python3-pytest).
if(NOT TARGET cmaes_ls_python)
  return()
endif()
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import pytest"
  RESULT_VARIABLE _no_pytest OUTPUT_QUIET ERROR_QUIET)
if(_no_pytest)
  message(STATUS "Python module tests: not registered (needs python3-pytest)")
  return()
endif()

# The C++ side of the exactness tests.
add_executable(python_reference python_reference.cpp)
target_link_libraries(python_reference PRIVATE cmaes_ls)

set(_python_env
  "PYTHONPATH=$<TARGET_FILE_DIR:cmaes_ls_python>"
  "PYTHONDONTWRITEBYTECODE=1"
  "CMAES_LS_REFERENCE=$<TARGET_FILE:python_reference>"
  "CMAES_TEST_PROGRAM=$<TARGET_FILE:cmaes_test>"
  "CMAES_GOLDEN_RECORDS=${CMAKE_CURRENT_SOURCE_DIR}/data/cmaes_golden/records.txt"
  "CMAES_LS_EXAMPLES=${PROJECT_SOURCE_DIR}/examples"
  "CMAES_LS_SOURCE=${PROJECT_SOURCE_DIR}"
  "CMAES_LS_BUILD_TREE=${PROJECT_BINARY_DIR}"
  "CMAKE_COMMAND=${CMAKE_COMMAND}")
if(EVO_SANITIZE)
  # The interpreter is not instrumented: the sanitizer runtime has to be
  # loaded first, and the C++ runtime with it (its exceptions are
  # intercepted); the interpreter's own deliberate leaks are not ours.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE _asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
    OUTPUT_VARIABLE _cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND _python_env "LD_PRELOAD=${_asan}:${_cxx_runtime}" "ASAN_OPTIONS=detect_leaks=0")
endif()

foreach(_file interface errors exact pickle memetic_example readme)
  add_test(NAME python.${_file}
    COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider
      ${CMAKE_CURRENT_SOURCE_DIR}/python/test_${_file}.py)
  set_tests_properties(python.${_file} PROPERTIES ENVIRONMENT "${_python_env}" TIMEOUT 300)
endforeach()
unset(_python_env)
