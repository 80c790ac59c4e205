// What a CMAESAskTell holds: the settings it started with, the search, and
// the journal from which its exact text form is written (io/search_io.cpp).
// Internal to the library.
#ifndef CMAES_ASK_TELL_IMPL_H
#define CMAES_ASK_TELL_IMPL_H

#include "cmaes.h"
#include "random.h"
#include "search/cmaes_search.h"
#include "search/search_problem.h"

#include <memory>
#include <vector>

namespace cmaes_ls::detail {

std::unique_ptr<CMAESSearch> newSearch(const double* sol, double fitness,
                                       LocalSearchParamsCMAES& state, const SearchProblem& problem,
                                       const CMAESOptions& options);
void deleteSearch(std::unique_ptr<CMAESSearch>& search);

// A search is a function of its start (point, fitness, record, random source,
// settings) and of what its caller told it: the journal keeps exactly that,
// so that a saved search is rebuilt by running it again on the same values.
struct SearchJournal {
  std::vector<double> sol;  // the start
  double fitness = 0.0;
  std::unique_ptr<LocalSearchParamsCMAES> record;  // as the search began
  RandomSource source;                             // as the search began
  std::vector<double> told;  // every value told, in order
  struct Injection {
    long long tells;  // generations told before it
    bool pending;     // made between ask and tell
    std::vector<double> points;
  };
  std::vector<Injection> injected;
  int asked = 0;         // points of the generation asked for last
  bool pending = false;  // asked for and not yet told

  void begin(const double* x, double f, const LocalSearchParamsCMAES& start,
             const CMAESOptions& options);
  long long generationsTold() const { return tellCount; }
  // Called before the search takes the values of the generation asked for.
  void noteTell(const double* values);
  void noteInject(const double* points, int count, int dim);

  long long tellCount = 0;
};

}  // namespace cmaes_ls::detail

struct CMAESAskTell::Impl {
  // The facade's, as they were at start.
  cmaes_ls::detail::SearchProblem problem;
  CMAESOptions options;
  double* sol = nullptr;
  double fitness = 0.0;
  std::unique_ptr<cmaes_ls::detail::CMAESSearch> search;
  bool written = false;  // sol and fitness hold the search's end
  cmaes_ls::detail::SearchJournal journal;
  LocalSearchParamsCMAES* record = nullptr;  // the caller's, adapted in place

  ~Impl() { cmaes_ls::detail::deleteSearch(search); }

  // Once the search has ended: sol and the fitness as apply leaves them.
  void writeBackIfDone() {
    if (written || !search->done()) return;
    search->finish(sol, fitness);
    written = true;
  }
};

#endif
