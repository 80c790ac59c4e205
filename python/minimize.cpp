// cmaes_ls._core._minimize: the library's driver over a LocalSearch's
// problem, its options checked here, its result as plain Python values for
// the package's minimize.
#include "minimize.h"

#include "arguments.h"
#include "local_search.h"
#include "options.h"
#include "search_state.h"

#include <cmaes_ls/minimize.h>
#include <cmaes_ls/random.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace py = pybind11;

namespace cmaes_py {

namespace {

// The threshold each reason stands for, as pycma's stop dictionary gives it.
py::dict firedRules(const cmaes_ls::SearchRecord& s, const cmaes_ls::MinimizeOptions& o,
                    const CMAESStopRules& rules) {
  py::dict fired;
  const std::string& r = s.reason;
  if (r == "ftarget") {
    fired[r.c_str()] = std::isinf(rules.ftarget) ? o.ftarget : rules.ftarget;
    return fired;
  }
  for (const CMAESStopRule& rule : stopRuleTable())
    if (r == rule.reason_name && rule.kind == CMAESStopKind::threshold) {
      fired[r.c_str()] = rules.*rule.threshold;
      return fired;
    }
  if (r == "tolflatfitness" || r == "tolstagnation" || r == "noeffectaxis" || r == "noeffectcoord")
    fired[r.c_str()] = s.result.generations;
  else if (r == "stagnation" || r == "maxiter") fired[r.c_str()] = s.result.generations;
  else fired[r.c_str()] = s.result.evaluations;
  return fired;
}

py::list searchRecords(const cmaes_ls::MinimizeResult& r, const cmaes_ls::MinimizeOptions& o) {
  py::list out;
  for (const cmaes_ls::SearchRecord& s : r.searches) {
    py::dict d;
    d["regime"] = s.regime;
    d["popsize"] = s.popsize;
    d["sigma0"] = s.sigma0;
    d["x0"] = toArray(s.start.data(), static_cast<int>(s.start.size()));
    d["f0"] = s.start_fitness;
    d["f"] = s.result.fitness;
    d["evaluations"] = s.result.evaluations;
    d["generations"] = s.result.generations;
    d["stop"] = firedRules(s, o, o.stop);
    out.append(d);
  }
  return out;
}

cmaes_ls::MinimizeOptions driverOptions(const LocalSearch& ls, py::handle x0, py::handle sigma0,
                                        py::handle restarts, py::handle incpopsize,
                                        py::handle bipop, py::handle popsize,
                                        py::handle max_evals, py::handle maxiter,
                                        py::handle ftarget, py::handle seed, py::handle stop) {
  cmaes_ls::MinimizeOptions o;
  if (!x0.is_none()) o.x0 = toPoint(x0, ls.dim(), "x0");
  o.sigma0 = toStepSize(sigma0);
  o.restarts = static_cast<int>(toInteger(restarts, "restarts", 0, INT_MAX));
  o.incpopsize = toNumber(incpopsize, "incpopsize");
  if (!(o.incpopsize >= 1.0) || std::isinf(o.incpopsize))
    throw py::value_error("incpopsize must be a finite number of at least 1");
  if (!PyBool_Check(bipop.ptr()))
    throw py::type_error(std::string("bipop must be True or False, got ") +
                         Py_TYPE(bipop.ptr())->tp_name);
  o.bipop = bipop.ptr() == Py_True;
  if (!popsize.is_none()) o.popsize = static_cast<int>(toInteger(popsize, "popsize", 3, INT_MAX));
  if (!max_evals.is_none()) o.max_evals = toInteger(max_evals, "max_evals", 1, LONG_MAX);
  if (!maxiter.is_none()) o.maxiter = toInteger(maxiter, "maxiter", 1, LONG_MAX);
  if (!ftarget.is_none()) o.ftarget = toNumber(ftarget, "ftarget");
  if (!seed.is_none()) o.seed = static_cast<std::uint32_t>(toInteger(seed, "seed", 0, 4294967295L));
  o.stop = stopRules(stop, cmaes_ls::driverStopRules());
  return o;
}

}  // namespace

py::tuple runMinimize(LocalSearch& ls, py::handle x0, py::handle sigma0, py::handle restarts,
                      py::handle incpopsize, py::handle bipop, py::handle popsize,
                      py::handle max_evals, py::handle maxiter, py::handle ftarget,
                      py::handle seed, py::handle stop) {
  const cmaes_ls::MinimizeOptions o = driverOptions(ls, x0, sigma0, restarts, incpopsize, bipop,
                                                    popsize, max_evals, maxiter, ftarget, seed,
                                                    stop);
  if (o.x0.empty() && ls.lower().is_none())
    throw py::value_error("minimize: without a box (lower and upper), x0 is needed");
  cmaes_ls::MinimizeResult r;
  const std::vector<double> start =
      o.x0.empty() ? std::vector<double>(ls.dim(), std::nan("")) : o.x0;
  ls.runDriven(start, std::nan(""), [&](void* eval_options) {
    r = cmaes_ls::minimize(ls.facade(), o, eval_options);
  });
  const int n = ls.dim();
  long generations = 0;
  for (const auto& s : r.searches) generations += s.result.generations;
  const std::string reason = r.searches.empty() ? "budget" : r.searches.back().reason;
  const bool improved = !r.searches.empty() && r.f < r.searches.front().start_fitness;
  py::object state = r.state ? py::cast(SearchState(std::move(r.state))) : py::object(py::none());
  return py::make_tuple(toArray(r.x.data(), n), r.f, r.evaluations, generations, reason,
                        improved, state, toArray(r.mean.data(), static_cast<int>(r.mean.size())),
                        toArray(r.stds.data(), static_cast<int>(r.stds.size())),
                        r.best_evaluation, r.restarts, searchRecords(r, o));
}

void bindMinimize(py::module_& m) {
  m.def("_minimize", &runMinimize, py::arg("problem"), py::arg("x0"), py::arg("sigma0"),
        py::arg("restarts"), py::arg("incpopsize"), py::arg("bipop"), py::arg("popsize"),
        py::arg("max_evals"), py::arg("maxiter"), py::arg("ftarget"), py::arg("seed"),
        py::arg("stop"),
        "The compiled part of cmaes_ls.minimize; use that function.");
  // A run given no seed draws one from the process-wide source, so that a
  // seeded process repeats its runs.
  m.def("_draw_seed", [] { return static_cast<std::uint32_t>(Random::rand() * 4294967296.0); });
}

}  // namespace cmaes_py
