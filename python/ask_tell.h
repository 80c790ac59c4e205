// cmaes_ls.Search: one search driven by its caller, ask for the points of a
// generation, tell their values, until done.
#ifndef CMAES_LS_PY_ASK_TELL_H
#define CMAES_LS_PY_ASK_TELL_H

#include "callbacks.h"
#include "constructed.h"
#include "local_search.h"

#include <cmaes_ls/cmaes.h>

#include <pybind11/pybind11.h>

#include <memory>
#include <vector>

namespace cmaes_py {

class Search {
public:
  // From x0 (fitness f0) with state, on the settings problem has now.
  Search(pybind11::object problem, pybind11::handle x0, pybind11::handle f0,
         pybind11::handle state);
  // The search saved by _saved, going on: resumed on problem, with state.
  Search(pybind11::object problem, pybind11::handle state, pybind11::handle text,
         pybind11::handle best_x, pybind11::handle best_f);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The points to evaluate next, a k x dim array (0 rows once done).
  pybind11::object ask();
  // Their values, k of them, in the same order.
  void tell(pybind11::handle values);
  // Points (a k x dim array) that replace the first offspring of the next
  // generation asked for; told like any other.
  void inject(pybind11::handle points);
  bool done() const { return m_run->done(); }
  // As LocalSearch._last_result, for this search so far.
  pybind11::tuple result() const;
  // (text, best_x, best_f): what pickling keeps besides the problem and
  // the state.
  pybind11::tuple saved() const;
  pybind11::object problem() const { return m_problemObject; }
  pybind11::object state() const { return m_stateObject; }

private:
  Search(pybind11::object problem, pybind11::handle state);
  template <class Make>
  void begin(Make make);
  void releaseStateIfDone();
  pybind11::object m_problemObject, m_stateObject;
  LocalSearch& m_problem;
  std::vector<double> m_x;  // sol of the run: the best point once done
  BestSoFar m_best;
  std::unique_ptr<SearchCallbacks> m_callbacks;
  StateClaim m_claim;  // the state, until the search is done
  std::unique_ptr<CMAESAskTell> m_run;
  std::vector<double> m_asked;
  int m_pending = -1;  // points asked and not yet told; -1: none asked
};

void bindSearch(pybind11::module_& m);

}  // namespace cmaes_py

namespace pybind11::detail {
template <>
class type_caster<cmaes_py::Search> : public cmaes_py::ConstructedCaster<cmaes_py::Search> {};
}  // namespace pybind11::detail

#endif
