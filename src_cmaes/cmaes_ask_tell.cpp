// Ask and tell: a search whose caller evaluates the points, made by
// CMAESC::start.
#include "cmaes.h"

#include "search/ask_tell_impl.h"
#include "search/cmaes_search.h"
#include "io/record_shape.h"
#include "search/search_problem.h"

#include <stdexcept>
#include <string>

using cmaes_ls::detail::CMAESSearch;
using cmaes_ls::detail::SearchProblem;

CMAESAskTell::CMAESAskTell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CMAESAskTell::CMAESAskTell(CMAESAskTell&&) noexcept = default;
CMAESAskTell& CMAESAskTell::operator=(CMAESAskTell&&) noexcept = default;
CMAESAskTell::~CMAESAskTell() = default;

// A moved-from object has no search left: every call says so.
CMAESAskTell::Impl& CMAESAskTell::live(const char* who) const {
  if (!impl_)
    throw std::logic_error(std::string("CMAESAskTell::") + who +
                           ": this object was moved from and holds no search");
  return *impl_;
}

int CMAESAskTell::dim() const { return live("dim").problem.dim; }
int CMAESAskTell::capacity() const { return live("capacity").search->capacity(); }

int CMAESAskTell::ask(double* points) {
  Impl& impl = live("ask");
  const int count = impl.search->ask(points);
  impl.journal.asked = count;
  impl.journal.pending = !impl.search->done();
  impl.writeBackIfDone();
  return count;
}

void CMAESAskTell::tell(const double* fitness) {
  Impl& impl = live("tell");
  // Values the search takes go into the journal, also when a callback of
  // the rest of the generation throws.
  if (impl.journal.pending) impl.journal.noteTell(fitness);
  impl.search->tell(fitness);
  impl.writeBackIfDone();
}

void CMAESAskTell::inject(const double* points, int count) {
  Impl& impl = live("inject");
  impl.search->inject(points, count);
  impl.journal.noteInject(points, count, impl.problem.dim);
}

bool CMAESAskTell::done() const { return live("done").search->done(); }

CMAESResult CMAESAskTell::result() const { return live("result").search->result(); }

CMAESAskTell CMAESC::start(double* sol, double fitness, LocalSearchParamsPtr params,
                           void* eval_options) {
  LocalSearchParamsCMAES* state = checkedState(params, "CMAESC::start");
  if (!cmaes_ls::detail::shapedAs(*state, m_dim))
    throw std::invalid_argument("CMAESC::start: the search state's matrices are not of its "
                                "dimension");
  std::unique_ptr<CMAESAskTell::Impl> impl(new CMAESAskTell::Impl);
  impl->problem = problem(eval_options);
  impl->options = m_options;
  impl->sol = sol;
  impl->fitness = fitness;
  impl->record = state;
  impl->journal.begin(sol, fitness, *state, impl->options);
  impl->search = cmaes_ls::detail::newSearch(sol, fitness, *state, impl->problem, impl->options);
  impl->writeBackIfDone();
  return CMAESAskTell(std::move(impl));
}
