# Tests of scripts/sweep (seed sweeps of ee_ml) and scripts/slurm-local.sh.
if(NOT Python3_EXECUTABLE)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()

set(_sweep_env
  EE_ML=$<TARGET_FILE:ee_ml>
  PYTHONDONTWRITEBYTECODE=1
  SWEEP_WORK=${CMAKE_CURRENT_BINARY_DIR}/sweep_work)

add_test(NAME sweep.units
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/sweep_units_test.py)

# One CTest entry per class, so that they run side by side.
foreach(_class ParallelSweepTest RefusedConfigurationTest ResumeTest HostsAndPathsTest SlurmScriptTest UsageTest)
  add_test(NAME sweep.runs.${_class}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/sweep_runs_test.py -v ${_class})
  list(APPEND _sweep_tests sweep.runs.${_class})
endforeach()

add_test(NAME sweep.readme
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/sweep_readme_test.py)
list(APPEND _sweep_tests sweep.readme)

# Needs root and the Slurm packages; says why and counts as skipped otherwise.
add_test(NAME sweep.slurm
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/sweep_slurm_test.py)
set_tests_properties(sweep.slurm PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

set_tests_properties(sweep.units ${_sweep_tests} sweep.slurm PROPERTIES
  ENVIRONMENT "${_sweep_env}")
