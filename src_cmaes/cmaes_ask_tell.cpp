// Ask and tell: a search whose caller evaluates the points, made by
// CMAESC::start.
#include "cmaes.h"

#include "search/cmaes_search.h"
#include "io/record_shape.h"
#include "search/search_problem.h"

#include <stdexcept>
#include <string>

namespace cmaes_ls::detail {
std::unique_ptr<CMAESSearch> newSearch(const double* sol, double fitness,
                                       LocalSearchParamsCMAES& state, const SearchProblem& problem,
                                       const CMAESOptions& options);
void deleteSearch(std::unique_ptr<CMAESSearch>& search);
}  // namespace cmaes_ls::detail

using cmaes_ls::detail::CMAESSearch;
using cmaes_ls::detail::SearchProblem;

struct CMAESAskTell::Impl {
  // The facade's, as they were at start.
  SearchProblem problem;
  CMAESOptions options;
  double* sol = nullptr;
  double fitness = 0.0;
  std::unique_ptr<CMAESSearch> search;
  bool written = false;  // sol and fitness hold the search's end

  ~Impl() { cmaes_ls::detail::deleteSearch(search); }

  // Once the search has ended: sol and the fitness as apply leaves them.
  void writeBackIfDone() {
    if (written || !search->done()) return;
    search->finish(sol, fitness);
    written = true;
  }
};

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
  impl.writeBackIfDone();
  return count;
}

void CMAESAskTell::tell(const double* fitness) {
  Impl& impl = live("tell");
  impl.search->tell(fitness);
  impl.writeBackIfDone();
}

void CMAESAskTell::inject(const double* points, int count) {
  live("inject").search->inject(points, count);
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
  impl->search = cmaes_ls::detail::newSearch(sol, fitness, *state, impl->problem, impl->options);
  impl->writeBackIfDone();
  return CMAESAskTell(std::move(impl));
}
