// cmaes_ls._core._minimize, the compiled part of cmaes_ls.minimize: the
// library's driver (restarts, its stop rules) over a LocalSearch's problem.
#ifndef CMAES_LS_PY_MINIMIZE_H
#define CMAES_LS_PY_MINIMIZE_H

#include <pybind11/pybind11.h>

namespace cmaes_py {

void bindMinimize(pybind11::module_& m);

}  // namespace cmaes_py

#endif
