// The module's search options, as the library's one value CMAESOptions: the
// one place where LocalSearch's keyword arguments become library settings.
#ifndef CMAES_LS_PY_OPTIONS_H
#define CMAES_LS_PY_OPTIONS_H

#include <cmaes_ls/cmaes.h>

#include <pybind11/pybind11.h>

namespace cmaes_py {

// popsize (None: the default), stop (None, or a dict of stop rules), box
// ("classic", "transform" or "resample") and update ("classic" or
// "current") as options; TypeError or ValueError naming the argument for a
// wrong one.
CMAESOptions searchOptions(pybind11::handle popsize, pybind11::handle stop, pybind11::handle box,
                           pybind11::handle update);

// The rules of base with those a dict stop names over them (None: base).
CMAESStopRules stopRules(pybind11::handle stop, const CMAESStopRules& base);

// The library's table of the stop rules and its default population size,
// as _core.stop_rules() and _core.default_popsize(n).
void bindOptions(pybind11::module_& m);

}  // namespace cmaes_py

#endif
