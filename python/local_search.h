// cmaes_ls.LocalSearch: the problem (objective, dimension, box, budget,
// stop predicate and rules, random source, population size, how a
// generation is evaluated) and the apply operation, over the library's
// CMAESC.
#ifndef CMAES_LS_PY_LOCAL_SEARCH_H
#define CMAES_LS_PY_LOCAL_SEARCH_H

#include "callbacks.h"
#include "constructed.h"
#include "search_state.h"

#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/random.h>

#include <pybind11/pybind11.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace cmaes_py {

// How the objective sees a generation: one point at a time, all points as
// one k x dim array (vectorized), or the points through executor.map.
struct Evaluation {
  bool vectorized = false;
  pybind11::object executor;  // None: no executor
};

class LocalSearch {
public:
  LocalSearch(pybind11::object objective, pybind11::handle dim, pybind11::handle lower,
              pybind11::handle upper, pybind11::handle max_evals, pybind11::handle popsize,
              pybind11::handle seed, pybind11::handle stop, pybind11::handle vectorized,
              pybind11::object executor, pybind11::handle box, pybind11::handle update);

  // sigma a step size, or dim step sizes (one per coordinate, as pycma's
  // CMA_stds with step size 1); cov None or a dim x dim covariance matrix.
  SearchState newState(pybind11::handle sigma, pybind11::handle cov) const;
  // One search from x0 (fitness f0) with the solution's state: the best
  // point found as a new array and its fitness.
  pybind11::tuple apply(pybind11::handle x0, pybind11::handle f0, pybind11::handle state);

  int dim() const { return m_dim; }
  pybind11::object objective() const { return m_objective; }
  pybind11::object lower() const;
  pybind11::object upper() const;
  int maxEvals() const { return m_maxEvals; }
  void setMaxEvals(pybind11::handle max_evals);
  pybind11::object finish() const { return m_finish; }
  void setFinish(pybind11::object finish);
  pybind11::object observer() const { return m_observer; }
  void setObserver(pybind11::object observer);
  bool seeded() const { return m_source != nullptr; }
  std::string randomState() const;
  void setRandomState(pybind11::handle text);
  // Runs body as one search of this object runs (apply's guards and
  // callables), from the best-so-far point x0 with value f0; body gets the
  // eval_options that the facade's objective takes.
  void runDriven(const std::vector<double>& x0, double f0,
                 const std::function<void(void* eval_options)>& body);
  void setThreads(pybind11::handle threads);
  void setDecompositionInterval(pybind11::handle generations);
  // (x, f, evaluations, generations, reason, improved, state) of the last
  // apply that ended normally, or None.
  pybind11::object lastResult() const;
  // (x, f) of the best point evaluated by the running or last search.
  pybind11::tuple bestSoFar() const;

  CMAESC& facade() { return *m_facade; }
  SearchState& checkedState(pybind11::handle state) const;
  PointArray& point() { return m_point; }
  BestSoFar& best() { return m_best; }
  // The callables a search starting now uses.
  std::unique_ptr<SearchCallbacks> callbacksNow();
  // Installs the batch objective for a search with these callbacks, when
  // the problem evaluates a generation at once.
  void installBatch(SearchCallbacks& callbacks);

private:
  void setBox(pybind11::handle lower, pybind11::handle upper);
  void setSeed(pybind11::handle seed);
  void evaluateBatch(SearchCallbacks& callbacks, const double* points, int count, double* fitness);

  pybind11::object m_objective;
  int m_dim;
  std::unique_ptr<CMAESC> m_facade;
  PointArray m_point;
  BestSoFar m_best;
  std::vector<double> m_lower, m_upper;  // empty: no box
  int m_maxEvals = 0;
  pybind11::object m_finish;    // None: the library's default, never stop
  pybind11::object m_observer;  // None: no observer
  std::unique_ptr<RandomSource> m_source;  // null: the process-wide source
  Evaluation m_evaluation;
  bool m_running = false;
  std::thread::id m_searchThread;  // of a search running without the GIL
  pybind11::object m_lastX, m_lastState;  // of the last apply that ended normally
  bool m_haveResult = false;

  friend class RunningSearch;
};

// Marks a search of a LocalSearch as running, for the length of one apply
// (or one ask/tell search): a second search of the same object at the same
// time, and a second search on the process-wide random source, are
// refused with RuntimeError.
class RunningSearch {
public:
  // unlocked: the search runs without the GIL in this thread.
  explicit RunningSearch(LocalSearch& search, bool unlocked = false);
  // A search draws from the process-wide random source now.
  static bool processWideSourceInUse() { return s_processWideSourceInUse; }
  ~RunningSearch();
  RunningSearch(const RunningSearch&) = delete;
  RunningSearch& operator=(const RunningSearch&) = delete;

private:
  LocalSearch& m_search;
  static bool s_processWideSourceInUse;
};

void bindLocalSearch(pybind11::module_& m);

}  // namespace cmaes_py

namespace pybind11::detail {
template <>
class type_caster<cmaes_py::LocalSearch> : public cmaes_py::ConstructedCaster<cmaes_py::LocalSearch> {};
}  // namespace pybind11::detail

#endif
