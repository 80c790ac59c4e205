// The library's process-wide random source, seen from Python.
#ifndef CMAES_LS_PY_RANDOM_SOURCE_H
#define CMAES_LS_PY_RANDOM_SOURCE_H

#include <pybind11/pybind11.h>

namespace cmaes_py {

void bindRandomSource(pybind11::module_& m);

}  // namespace cmaes_py

#endif
