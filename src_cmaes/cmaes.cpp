// The facade CMAESC, the run CMAESCapply that it calls, and the search record's set-up.
#include "cmaes.h"

#include "search/cmaes_search.h"
#include "linalg/newmat_lock.h"
#include "search/search_problem.h"
#include "io/record_shape.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace cmaes_ls::util;  // the library's helpers
using cmaes_ls::detail::CMAESSearch;
using cmaes_ls::detail::fillStandardNormal;

using namespace NEWMAT;

int debug_at = -1;

bool notFinish(double) { return false; }

// ---------------------------------------------------------------------------
// Search state

LocalSearchParamsCMAES::LocalSearchParamsCMAES(int N, double sigma)
    : LocalSearchParams(), B(N, N), BD(N, N), C(N, N), D(N), pc(N), ps(N) {
  m_N = N;
  reset(sigma);
}

LocalSearchParamsCMAES::~LocalSearchParamsCMAES() {}

// B = eye(N); D << eye(N); BD = B * D; C = BD * BD.t() all give the
// identity, ones on the diagonal and +0.0 elsewhere: every product of its
// entries is an exact 1 or +0.0, and so is every sum of them. It is written
// directly, without the products. A D of another size is left to that
// formulation, whose D << eye(N) then raises newmat's error as it did.
void LocalSearchParamsCMAES::reset(double s) {
  if (m_N >= 1 && D.Nrows() == m_N) {
    for (Matrix* m : {&B, &BD, &C}) {
      if (m->Nrows() != m_N || m->Ncols() != m_N) m->ReSize(m_N, m_N);
      *m = 0.0;
      for (int i = 0; i < m_N; ++i) (*m)[i][i] = 1.0;
    }
    D = 1.0;
  } else {
    B = eye(m_N);
    Matrix id = eye(m_N);
    D << id;  // keeps only the diagonal
    BD = B * D;
    C = BD * BD.t();
  }
  pc = 0.0;
  ps = 0.0;
  sigma = s;
  maxsigma = s;
}

// ---------------------------------------------------------------------------
// Standard normal matrix

MyReturnMatrix randn(int fil, int col) {
  Matrix R(fil, col);
  if (fil * col > 0) fillStandardNormal(R);
  R.Release();
  return R.ForReturn();
}

// ---------------------------------------------------------------------------
// The run

// A box must be one: finite bounds, the lower one not above the upper one.
// Refused with std::invalid_argument naming the first coordinate that is
// not, and both its values.
// n = 0: the same bounds for every coordinate.
static void checkBox(const char* who, const double* lower, const double* upper, int n) {
  for (int i = 0; i < std::max(n, 1); ++i) {
    const double lo = lower[i], up = upper[i];
    if (std::isfinite(lo) && std::isfinite(up) && lo <= up) continue;
    std::ostringstream text;
    text.precision(17);
    text << who << ": ";
    if (n == 0)
      text << "every coordinate";
    else
      text << "coordinate " << i;
    text << " has lower bound " << lo << " and upper bound " << up
         << (std::isfinite(lo) && std::isfinite(up) ? ", the lower one above the upper one"
                                                    : ", which must both be finite");
    throw std::invalid_argument(text.str());
  }
}

// Every caller reaches the run through here, the facade included (it checks
// first that the record is a CMA-ES record of its dimension), so these checks
// are the ones that keep the run's loops inside the record's arrays.
static void checkRunArguments(int m_dim, const LocalSearchParamsCMAES* params) {
  if (m_dim < 1) throw std::invalid_argument("CMAESCapply: the dimension must be at least 1");
  if (params == nullptr) throw std::invalid_argument("CMAESCapply: no search state given");
  if (params->m_N != m_dim)
    throw std::invalid_argument("CMAESCapply: the search state has dimension " +
                                std::to_string(params->m_N) + ", the problem " +
                                std::to_string(m_dim));
  if (!cmaes_ls::detail::shapedAs(*params, m_dim))
    throw std::invalid_argument("CMAESCapply: the search state's matrices are not of its dimension");
}

namespace cmaes_ls::detail {

// Built under the newmat lock: the strategy's constants and the search's
// matrices are newmat's.
std::unique_ptr<CMAESSearch> newSearch(const double* sol, double fitness,
                                       LocalSearchParamsCMAES& state, const SearchProblem& problem,
                                       const CMAESOptions& options) {
  NewmatSection newmat;
  return std::unique_ptr<CMAESSearch>(new CMAESSearch(sol, fitness, state, problem, options));
}

void deleteSearch(std::unique_ptr<CMAESSearch>& search) {
  NewmatSection newmat;
  search.reset();
}

// apply's loop: a generation's points from ask, their values from the
// objective (one by one, or the batch objective at once), to tell. A newmat
// exception from the one-by-one objective ends the generation's
// evaluation as the box handler always ended it.
void driveSearch(CMAESSearch& run, const SearchProblem& s, const CMAESOptions& options) {
  const int N = run.dim();
  std::vector<double> points(static_cast<std::size_t>(run.capacity()) * N);
  std::vector<double> values(run.capacity());
  while (!run.done()) {
    const int count = run.ask(points.data());
    if (options.batch) {
      // A value the batch objective leaves unwritten is NaN: it ranks last
      // and is never returned as the best.
      std::fill(values.begin(), values.begin() + count, std::nan(""));
      if (count > 0) options.batch(points.data(), count, N, values.data(), s.eval_options);
      run.tell(values.data());
      continue;
    }
    int k = 0;
    try {
      for (; k < count; ++k) {
        // The row is the objective's to use: nothing reads it again.
        double* x = points.data() + static_cast<std::size_t>(k) * N;
        values[k] = s.eval ? s.eval(x, N, s.eval_options) : s.eval_function(x, N);
      }
    } catch (const NEWMAT::Exception&) {
      run.abandon(values.data(), k);
      continue;
    }
    run.tell(values.data());
  }
}

}  // namespace cmaes_ls::detail

using cmaes_ls::detail::SearchProblem;

// One whole search; returns the offspring sampled and leaves the result.
static int runSearch(double* sol, double& fitness, LocalSearchParamsCMAES* params,
                     const SearchProblem& problem, const CMAESOptions& options,
                     CMAESResult* result, std::vector<double>* mean = nullptr) {
  checkRunArguments(problem.dim, params);
  std::unique_ptr<CMAESSearch> run =
      cmaes_ls::detail::newSearch(sol, fitness, *params, problem, options);
  try {
    cmaes_ls::detail::driveSearch(*run, problem, options);
  } catch (...) {
    cmaes_ls::detail::deleteSearch(run);
    throw;
  }
  const int sampled = run->finish(sol, fitness);
  if (result) *result = run->result();
  if (mean) mean->assign(run->mean().Store(), run->mean().Store() + problem.dim);
  cmaes_ls::detail::deleteSearch(run);
  return sampled;
}

int CMAESCapply(double* sol, int m_dim, double& fitness, double* lbounds, double* ubounds,
                tCMAESEval eval, void* eval_options, LocalSearchParamsCMAES* params,
                double /*maxsigma*/, int maxeval, tFinish isFinish, int m_debug) {
  SearchProblem s;
  s.dim = m_dim;
  if (lbounds && ubounds && m_dim >= 1) {
    checkBox("CMAESCapply", lbounds, ubounds, m_dim);
    s.lower.assign(lbounds, lbounds + m_dim);
    s.upper.assign(ubounds, ubounds + m_dim);
  }
  s.eval = eval;
  s.eval_options = eval_options;
  s.maxeval = maxeval;
  s.finish = isFinish ? isFinish : notFinish;
  s.debug = m_debug;
  return runSearch(sol, fitness, params, s, CMAESOptions(), nullptr);
}

// ---------------------------------------------------------------------------
// Facade

// A dimension below 1 would reach the allocations of the bounds and the
// records as a negative size.
static int checkedDimension(int ndim) {
  if (ndim < 1)
    throw std::invalid_argument("CMAESC: the dimension must be at least 1, got " +
                                std::to_string(ndim));
  return ndim;
}

CMAESC::CMAESC(tCMAESEval eval, int ndim)
    : m_dim(checkedDimension(ndim)), m_maxeval(0), m_eval(eval), m_finish(notFinish), m_mins(nullptr),
      m_maxs(nullptr), m_check_bound(false) {}

CMAESC::CMAESC(tCMAESEval eval, int ndim, double minvalue, double maxvalue)
    : CMAESC(eval, ndim) {
  setBounds(minvalue, maxvalue);
}

CMAESC::CMAESC(tCMAESEval eval, int ndim, const double* mins, const double* maxs)
    : CMAESC(eval, ndim) {
  setBounds(mins, maxs);
}

CMAESC::~CMAESC() { emptyBound(); }

void CMAESC::setBounds(double min, double max) {
  checkBox("CMAESC::setBounds", &min, &max, 0);
  emptyBound();
  m_mins = new double[m_dim];
  m_maxs = new double[m_dim];
  std::fill(m_mins, m_mins + m_dim, min);
  std::fill(m_maxs, m_maxs + m_dim, max);
}

void CMAESC::setBounds(const double* mins, const double* maxs) {
  checkBox("CMAESC::setBounds", mins, maxs, m_dim);
  emptyBound();
  m_mins = new double[m_dim];
  m_maxs = new double[m_dim];
  std::copy(mins, mins + m_dim, m_mins);
  std::copy(maxs, maxs + m_dim, m_maxs);
}

void CMAESC::emptyBound() {
  if (m_mins) {
    delete[] m_mins;
    m_mins = nullptr;
  }
  if (m_maxs) {
    delete[] m_maxs;
    m_maxs = nullptr;
  }
  m_check_bound = false;
}

void CMAESC::setMaxEval(int maxEval) { m_maxeval = maxEval; }

// A null predicate is none, as a null observer is. Each setFinish replaces
// whatever predicate was set before: the C pointer is the facade's m_finish,
// every other form goes to the options.
void CMAESC::setFinish(tFinish finish) {
  m_finish = finish ? finish : notFinish;
  m_options.finish = nullptr;
}

void CMAESC::setFinish(bool (*finish)(double best, void* data), void* data) {
  if (finish == nullptr) return setFinish(tFinish(nullptr));
  setFinishFunction([finish, data](double best) { return finish(best, data); });
}

void CMAESC::setFinishFunction(std::function<bool(double)> finish) {
  m_finish = notFinish;
  m_options.finish = std::move(finish);
}

void CMAESC::setObserver(tObserver f, void* data) {
  if (f == nullptr) return setObserver(std::function<void(const CMAESGeneration&)>());
  setObserver([f, data](const CMAESGeneration& g) { f(g, data); });
}

void CMAESC::setObserver(std::function<void(const CMAESGeneration& g)> f) {
  m_options.observer = std::move(f);
}

CMAESC::CMAESC(std::function<double(const double* x, int n)> eval, int ndim)
    : CMAESC(tCMAESEval(nullptr), ndim) {
  m_eval_function = std::move(eval);
}

void CMAESC::setRandomSource(RandomSource* source) { m_options.source = source; }

void CMAESC::setNoticeHandler(tNoticeHandler handler, void* data) {
  if (handler == nullptr) return setNoticeHandler(std::function<void(const char*)>());
  setNoticeHandler([handler, data](const char* text) { handler(text, data); });
}

void CMAESC::setNoticeHandler(std::function<void(const char* text)> handler) {
  m_options.notices = std::move(handler);
}

void CMAESC::setStopRules(const CMAESStopRules& rules) { m_options.stop = rules; }

// The checks of the options' numbers, shared by their setters and
// setOptions.
static void checkPopulationSize(int lambda) {
  // The flat-fitness test compares the best offspring with the one at rank
  // ceil(lambda / 4 + 1): with fewer than 3 there is no such offspring.
  if (lambda != 0 && lambda < 3)
    throw std::invalid_argument("CMAESC::setPopulationSize: " + std::to_string(lambda) +
                                " offspring; at least 3 are needed (0: the default)");
}

static void checkThreads(int threads) {
  if (threads < 1)
    throw std::invalid_argument("CMAESC::setThreads: " + std::to_string(threads) +
                                " threads; at least 1 is needed");
  if (threads > CMAESC::kMaxThreads)
    throw std::invalid_argument("CMAESC::setThreads: " + std::to_string(threads) +
                                " threads; at most " + std::to_string(CMAESC::kMaxThreads) +
                                " are possible");
}

static void checkDecompositionInterval(int generations) {
  if (generations < -1)
    throw std::invalid_argument("CMAESC::setDecompositionInterval: " +
                                std::to_string(generations) +
                                " generations; 0 (every generation), -1 (automatic) or more");
}

void CMAESC::setPopulationSize(int lambda) {
  checkPopulationSize(lambda);
  m_options.lambda = lambda;
}

void CMAESC::setBoxHandling(CMAESBoxHandling handling) { m_options.box_handling = handling; }

void CMAESC::setUpdate(CMAESUpdate update) { m_options.update = update;
}

void CMAESC::setThreads(int threads) {
  checkThreads(threads);
  m_options.threads = threads;
}

void CMAESC::setDecompositionInterval(int generations) {
  checkDecompositionInterval(generations);
  m_options.decomposition_interval = generations;
}

// A null pointer makes an empty function: the one-by-one objective again.
void CMAESC::setBatchObjective(tCMAESBatchEval f) { m_options.batch = f; }

void CMAESC::setBatchObjective(
    std::function<void(const double* points, int count, int dim, double* fitness)> f) {
  if (!f) {
    m_options.batch = nullptr;
    return;
  }
  m_options.batch = [f = std::move(f)](const double* points, int count, int dim, double* fitness,
                                       void*) { f(points, count, dim, fitness); };
}

void CMAESC::setOptions(const CMAESOptions& options) {
  checkPopulationSize(options.lambda);
  checkThreads(options.threads);
  checkDecompositionInterval(options.decomposition_interval);
  m_options = options;
}

// Records are made under the newmat lock, so that facades in other threads
// may make theirs while searches run.
LocalSearchParamsPtr CMAESC::getInitParams(double initial_sigma) {
  cmaes_ls::detail::NewmatSection newmat;
  return new LocalSearchParamsCMAES(m_dim, initial_sigma);
}

// getInitParams keeps taking any step size; newState, the newer call, refuses
// the ones that cannot search (0 spends the budget on one point, a negative
// one leaves a record with a negative step size).
std::unique_ptr<LocalSearchParamsCMAES> CMAESC::newState(double sigma) const {
  if (!(sigma > 0.0) || !std::isfinite(sigma)) {
    std::ostringstream text;
    text.precision(17);
    text << "CMAESC::newState: the step size must be positive and finite, got " << sigma;
    throw std::invalid_argument(text.str());
  }
  cmaes_ls::detail::NewmatSection newmat;
  return std::unique_ptr<LocalSearchParamsCMAES>(new LocalSearchParamsCMAES(m_dim, sigma));
}

// A wrong record would otherwise be read as a state of the wrong shape.
LocalSearchParamsCMAES* CMAESC::checkedState(LocalSearchParamsPtr params, const char* who) const {
  if (params == nullptr)
    throw std::invalid_argument(std::string(who) + ": the search state is null");
  LocalSearchParamsCMAES* state = dynamic_cast<LocalSearchParamsCMAES*>(params);
  if (state == nullptr)
    throw std::invalid_argument(std::string(who) +
                                ": the search state is not a CMA-ES state (use getInitParams)");
  if (state->m_N != m_dim)
    throw std::invalid_argument(std::string(who) + ": the search state has dimension " +
                                std::to_string(state->m_N) + ", the facade " +
                                std::to_string(m_dim));
  return state;
}

SearchProblem CMAESC::problem(void* eval_options) const {
  SearchProblem p;
  p.dim = m_dim;
  p.eval = m_eval;
  p.eval_options = eval_options;
  p.eval_function = m_eval_function;
  if (m_mins && m_maxs) {
    p.lower.assign(m_mins, m_mins + m_dim);
    p.upper.assign(m_maxs, m_maxs + m_dim);
  }
  p.maxeval = m_maxeval;
  p.finish = m_finish ? m_finish : notFinish;
  return p;
}

bool CMAESC::apply(double* sol, double* pfitness, void* eval_options,
                   LocalSearchParamsPtr params) {
  LocalSearchParamsCMAES* state = checkedState(params, "CMAESC::apply");
  // Copies: a callback may call the setters while the search runs.
  const SearchProblem p = problem(eval_options);
  const CMAESOptions options = m_options;
  const double fitnessinit = *pfitness;
  double fitness = fitnessinit;
  runSearch(sol, fitness, state, p, options, &m_last, &m_last_mean);
  *pfitness = fitness;
  return fitness == fitnessinit;
}

double CMAESC::evaluate(const double* x, void* eval_options) const {
  std::vector<double> point(x, x + m_dim);
  if (m_options.batch) {
    double value = 0.0;
    m_options.batch(point.data(), 1, m_dim, &value, eval_options);
    return value;
  }
  return m_eval ? m_eval(point.data(), m_dim, eval_options) : m_eval_function(point.data(), m_dim);
}

const char* boxHandlingName(CMAESBoxHandling h) {
  switch (h) {
    case CMAESBoxHandling::classic: return "classic";
    case CMAESBoxHandling::transform: return "transform";
    case CMAESBoxHandling::resample: return "resample";
  }
  return "unknown";
}

const char* updateName(CMAESUpdate u) {
  switch (u) {
    case CMAESUpdate::classic: return "classic";
    case CMAESUpdate::current: return "current";
  }
  return "unknown";
}
