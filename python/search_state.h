// cmaes_ls.State: one solution's persistent search-state record.
#ifndef CMAES_LS_PY_SEARCH_STATE_H
#define CMAES_LS_PY_SEARCH_STATE_H

#include "constructed.h"

#include <cmaes_ls/cmaes.h>

#include <pybind11/pybind11.h>

#include <memory>
#include <thread>

namespace cmaes_py {

class SearchState {
public:
  SearchState(int dim, double sigma);
  explicit SearchState(std::unique_ptr<LocalSearchParamsCMAES> record);

  LocalSearchParamsCMAES& record() { return *m_record; }
  const LocalSearchParamsCMAES& record() const { return *m_record; }
  int dim() const { return m_record->m_N; }
  // True while a search adapts the record (apply, or a Search not done).
  bool inUse() const { return m_inUse; }
  // The record for reading: refused from another thread while an apply
  // adapts it without the GIL (reads from its own callbacks are safe).
  const LocalSearchParamsCMAES& readable() const;

private:
  friend class StateClaim;
  std::unique_ptr<LocalSearchParamsCMAES> m_record;
  // Read and written with the GIL held.
  bool m_inUse = false;
  std::thread::id m_searchThread;  // of an apply running without the GIL
};

// A state taken by one search for as long as the claim lives: a second
// search on it at the same time (from another thread, from inside the
// objective, or while a Search on it is not done) is refused with
// RuntimeError, as its record would be adapted by two searches at once.
class StateClaim {
public:
  StateClaim() = default;
  // unlocked: the search runs without the GIL in this thread.
  StateClaim(SearchState& state, bool unlocked) { take(state, unlocked); }
  ~StateClaim() { release(); }
  StateClaim(const StateClaim&) = delete;
  StateClaim& operator=(const StateClaim&) = delete;
  void take(SearchState& state, bool unlocked);
  void release();

private:
  SearchState* m_state = nullptr;
};

// RuntimeError when a search uses the state: what is about to change it (or
// read it from another thread) must wait for the search to end.
void refuseWhileInUse(const SearchState& state, const char* what);

void bindSearchState(pybind11::module_& m);

}  // namespace cmaes_py

namespace pybind11::detail {
template <>
class type_caster<cmaes_py::SearchState> : public cmaes_py::ConstructedCaster<cmaes_py::SearchState> {};
}  // namespace pybind11::detail

#endif
