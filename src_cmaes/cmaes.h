// CMA-ES local search: the types shared with callers, the persistent
// per-solution search state, the run and the facade CMAESC.
#ifndef CMAES_H
#define CMAES_H

#include "newmat_setup.h"

#include "random.h"

#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Base of every per-solution search-state record; delete through it.
class LocalSearchParams {
public:
  LocalSearchParams() {}
  virtual ~LocalSearchParams() {}
};
typedef LocalSearchParams* LocalSearchParamsPtr;

// Objective: ndim doubles in, fitness out (smaller is better).
typedef double (*tCMAESEval)(double* sol, int ndim, void* eval_options);
// Early-stop predicate, called with the best fitness so far.
typedef bool (*tFinish)(double);

// Adapted strategy of one solution, carried from one search to the next.
class LocalSearchParamsCMAES : public LocalSearchParams {
public:
  LocalSearchParamsCMAES(int N, double sigma);
  virtual ~LocalSearchParamsCMAES();
  // Back to identity covariance, zero paths and step size sigma.
  void reset(double sigma);
  // Exact plain-text form of the record: load(save(r)) has the same bits as
  // r. save refuses a record whose matrices are not of dimension m_N with
  // std::invalid_argument, and otherwise reports failure only through the
  // stream's state. load returns a
  // new record owned by the caller, or refuses anything but a whole, well
  // formed record with std::invalid_argument naming the line and the fault;
  // it stops right after the record's end marker.
  void save(std::ostream& out) const;
  static LocalSearchParamsCMAES* load(std::istream& in);

  double sigma;
  double maxsigma;
  NEWMAT::Matrix B;
  NEWMAT::Matrix BD;
  NEWMAT::Matrix C;
  NEWMAT::DiagonalMatrix D;
  int m_N;
  NEWMAT::ColumnVector pc;
  NEWMAT::ColumnVector ps;
};

// What an observer sees after each generation of a search.
struct CMAESGeneration {
  int generation;       // within the current apply, from 1
  int evaluations;      // objective calls so far in this apply
  double best_fitness;  // best raw fitness so far, the start's included
  double sigma;         // step size after the generation
  double min_axis;      // square roots of the smallest and the largest
  double max_axis;      // eigenvalue of C, as last decomposed
  const double* mean;   // the search mean, dim values; valid during the call
  int dim;
  bool adapted;         // false for a last generation cut short by the
                        // budget: the search then updates no strategy state
  const double* best;   // the best point so far, dim values (the start
                        // while nothing improved on it); valid during the call
};
// Called once after each generation, with the data given to setObserver.
typedef void (*tObserver)(const CMAESGeneration& g, void* data);

// Default stop predicate: never stops, so only the budget ends a search.
bool notFinish(double f);

// Objective of a whole batch of points: count points of dim doubles each,
// row after row, their values into fitness[0 .. count-1].
typedef void (*tCMAESBatchEval)(const double* points, int count, int dim, double* fitness,
                                void* eval_options);
// Receives the search's notices, one line without its line end.
typedef void (*tNoticeHandler)(const char* text, void* data);

// Optional stop rules, each off at 0 (the default). They are tested after
// every adapted generation, in this order; what each means is its row of
// stopRuleTable() below (and of the library's guide).
struct CMAESStopRules {
  double tolfun = 0.0;         // the recent best values span less than this
  double tolx = 0.0;           // the steps are all shorter than this
  double tolupsigma = 0.0;     // sigma grew more than this against C
  int stagnation = 0;          // generations without a better best
  double max_condition = 0.0;  // C's condition number exceeds this
  // pycma's further criteria, with its names; off at 0 but ftarget, off
  // at -infinity.
  double ftarget = -std::numeric_limits<double>::infinity();  // best at or below it
  int maxiter = 0;             // generations run
  double timeout = 0.0;        // wall-clock seconds run (not reproducible)
  double tolfunhist = 0.0;     // the recent best values alone span less than this
  int tolflatfitness = 0;      // flat rankings in a row, more than this
  double tolfacupx = 0.0;      // the widest step grew by more than this
  int tolstagnation = 0;       // pycma's stagnation of medians, after this many generations
  int noeffectaxis = 0;        // nonzero: a principal axis moves the mean not at all
  int noeffectcoord = 0;       // nonzero: a coordinate's step moves it not at all
  // Further rules go here, each with its row in stopRuleTable().
};

// Why a search ended.
enum class CMAESStop {
  budget, finish, tolfun, tolx, tolupsigma, stagnation, condition,
  ftarget, maxiter, timeout, tolfunhist, tolflatfitness, tolfacupx, tolstagnation, noeffectaxis,
  noeffectcoord
};
// The name of a reason, as in this enumeration ("budget", "finish", ...).
const char* stopName(CMAESStop reason);

// One stop rule: its row of the table that every list of the rules comes
// from (stopName, the Python module's parser and docstrings, the suite
// runners' options and help).
enum class CMAESStopKind {
  threshold,  // a non-negative number, a double field
  count       // a whole number of generations, an int field
};
struct CMAESStopRule {
  const char* name;         // its field of CMAESStopRules and its key in text forms
  CMAESStop reason;         // the reason a search it ends gives
  const char* reason_name;  // stopName(reason)
  CMAESStopKind kind;
  double CMAESStopRules::*threshold;  // the field of a threshold, else null
  int CMAESStopRules::*count;         // the field of a count, else null
  const char* meaning;                // when it ends a search, in one line
};
// The rules, in the order a search tests them.
const std::vector<CMAESStopRule>& stopRuleTable();
// The rule of that name, or null.
const CMAESStopRule* findStopRule(const std::string& name);
// A rule's value in rules, as a double; and set from one (a count takes
// the whole part).
double stopRuleValue(const CMAESStopRules& rules, const CMAESStopRule& rule);
void setStopRuleValue(CMAESStopRules& rules, const CMAESStopRule& rule, double value);

// The default offspring per generation in dimension n >= 1: 4 + floor(3 ln n),
// ln correctly rounded.
int defaultPopulationSize(int n);

// How a search keeps the points it evaluates inside the box. Every method
// hands the objective points of the box only, and returns an evaluated pair.
enum class CMAESBoxHandling {
  // the default: offspring clipped into the box, the mean recombined from
  // the clipped points, an adaptive penalty (docs/library.md says where it
  // fails: an optimum on or near a face)
  classic,
  // pycma's BoundTransform: the objective sees a smooth piecewise linear and
  // quadratic map of each sampled point into the box; the strategy adapts on
  // the sampled points themselves
  transform,
  // the cmaes package's way: an offspring outside the box is drawn again (up
  // to 100 times), then clipped; the strategy adapts on the points evaluated
  resample
};
// Which adaptation a search runs.
enum class CMAESUpdate {
  classic,  // the default, the formulation every golden record holds
  // Hansen's tutorial (arXiv:1604.00772, 2016 and later): positive and
  // negative weights (active covariance update), its learning rates, the
  // mean moved with cm, and paths and covariance from the steps the mean takes
  current
};
// "classic", "transform", "resample"; "classic", "current".
const char* boxHandlingName(CMAESBoxHandling h);
const char* updateName(CMAESUpdate u);

struct CMAESResult {
  bool improved;    // the fitness ended better than it started
  double fitness;   // the best fitness, as apply leaves it in *pfitness
  int evaluations;  // objective values used
  int generations;
  CMAESStop reason;
  // The objective call of this search (from 1) that gave the best
  // fitness; 0 while the start is the best.
  int best_evaluation = 0;
};

// Everything a search runs with beyond the problem (dimension, objective,
// box, budget and stop predicate): one value, the facade's setters being
// thin wrappers over its fields. Every default leaves a search as it always
// was. Set a whole value with CMAESC::setOptions.
struct CMAESOptions {
  // Offspring per generation (0: the default 4 + floor(3 ln N)); at least 3.
  int lambda = 0;
  // Stop rules besides the budget and the predicate, each off at 0.
  CMAESStopRules stop;
  // The random source of later searches (null: the process-wide one of
  // Random); the caller owns it.
  RandomSource* source = nullptr;
  // Threads for the eigensolver and the large products (1: the calling
  // thread alone); every count gives the same bits.
  int threads = 1;
  // C is decomposed every this many generations (0: every generation; -1:
  // every floor(0.5 / (ccov N)) + 1 generations).
  int decomposition_interval = 0;

  // How the points evaluated are kept in the box, and which adaptation
  // runs (see the enumerations; docs/library.md says when to choose which).
  CMAESBoxHandling box_handling = CMAESBoxHandling::classic;
  CMAESUpdate update = CMAESUpdate::classic;

  // Search variants (restarts) add their fields here.

  // Callbacks, each empty for none.
  // A stop predicate on the best fitness so far; when set, it replaces the
  // facade's tFinish.
  std::function<bool(double best)> finish;
  // Called once after every generation.
  std::function<void(const CMAESGeneration& g)> observer;
  // Takes the notices ("CMAESC: ...") and the exception reports, one line
  // without its line end (empty: standard output and standard error).
  std::function<void(const char* text)> notices;
  // Evaluates each generation at once instead of the objective: count
  // points of dim doubles, row after row, their values into fitness;
  // eval_options is the one apply was given.
  std::function<void(const double* points, int count, int dim, double* fitness,
                     void* eval_options)>
      batch;
};

namespace cmaes_ls::detail {
struct SearchProblem;
class CMAESSearch;
}  // namespace cmaes_ls::detail

// Process-wide trace setting: n >= 0 switches the run's trace on once n
// offspring have been sampled; -1 (the default) leaves it off.
extern int debug_at;

// fil x col matrix of standard normal deviates, filled row by row.
NEWMAT::ReturnMatrix randn(int fil, int col);

// One CMA-ES search from sol; returns the number of offspring sampled. It
// leaves the best point in sol and its raw fitness in fitness, and updates
// params in place. maxsigma is not consulted (the facade passes -1.0; the
// record's own maxsigma is what the run writes). m_debug nonzero turns the
// trace on from the start; 0 leaves it off until debug_at switches it on.
int CMAESCapply(double* sol, int m_dim, double& fitness, double* lbounds, double* ubounds,
                tCMAESEval eval, void* eval_options, LocalSearchParamsCMAES* params,
                double maxsigma, int maxeval, tFinish isFinish, int m_debug);

// One search driven by its caller: ask for the points to evaluate, tell
// their values, until done. Made by CMAESC::start; the facade's settings are
// those it had then. When the search ends, sol, the record and result() are
// as apply would have left them. Movable, not copyable; a moved-from object
// throws std::logic_error from every call but assignment and destruction.
class CMAESAskTell {
public:
  CMAESAskTell(CMAESAskTell&&) noexcept;
  CMAESAskTell& operator=(CMAESAskTell&&) noexcept;
  ~CMAESAskTell();

  int dim() const;
  // The largest number of points ask writes: the population size, or the
  // budget when that is smaller.
  int capacity() const;
  // Writes the points to evaluate next into points (dim doubles each, row
  // after row; with a box, the repaired points) and returns how many: at
  // most capacity(), fewer when the budget ends within the generation, 0
  // once the search has ended. Asking again before tell gives the same
  // points.
  int ask(double* points);
  // Their objective values, in the same order.
  void tell(const double* fitness);
  bool done() const;
  // Points the caller proposes (count rows of dim doubles) replace the first
  // offspring of the next generation asked for, as pycma's inject does: a
  // step from the mean longer than sqrt(n) + 2n / (n + 2) in the sampling
  // distribution's own norm is shortened to that length (Hansen 2011,
  // "Injecting external solutions into CMA-ES", eq. 4), and the point asked
  // for is the one thus repaired (and kept in the box). Their values are
  // told like any other. At most capacity() points a generation; more wait
  // for the generations after.
  void inject(const double* points, int count);
  // The search's result so far; final once done.
  CMAESResult result() const;
  // Exact text form of the search, between a tell and the next ask (else
  // std::logic_error): CMAESC::resume goes on from it with the same bits.
  // It holds the start, every value told, and the record and random source
  // at the start and now; reports failure only through the stream's state.
  void save(std::ostream& out) const;

private:
  friend class CMAESC;
  struct Impl;
  explicit CMAESAskTell(std::unique_ptr<Impl> impl);
  Impl& live(const char* who) const;
  std::unique_ptr<Impl> impl_;
};

// Local-search facade: holds the problem, creates search states, applies
// the search to one solution at a time.
//
// Threads: searches of different facades may run at the same time in
// different threads when each facade has a RandomSource of its own (and the
// objective, the predicate, the observer and the notice handler are safe
// to call from several threads). Construction, the setters and getInitParams
// may run in parallel to them as well; one facade, one record and one
// source serve one search at a time. Objectives that run in parallel must
// not throw newmat's exceptions (their text goes through newmat's
// process-wide buffer).
class CMAESC {
public:
  // Every constructor refuses ndim < 1 with std::invalid_argument.
  CMAESC(tCMAESEval eval, int ndim);
  // The same box [minvalue, maxvalue] for every coordinate.
  CMAESC(tCMAESEval eval, int ndim, double minvalue, double maxvalue);
  // A box per coordinate: [mins[i], maxs[i]], arrays of ndim values.
  CMAESC(tCMAESEval eval, int ndim, const double* mins, const double* maxs);
  // Each facade owns its bound arrays.
  CMAESC(const CMAESC&) = delete;
  CMAESC& operator=(const CMAESC&) = delete;
  virtual ~CMAESC();

  void setBounds(double min, double max);
  void setBounds(const double* mins, const double* maxs);
  void emptyBound();
  void setMaxEval(int maxEval);
  void setFinish(tFinish finish);
  // Reports every generation of later apply calls to f (null: none, the
  // default). The search's results do not depend on it.
  void setObserver(tObserver f, void* data);
  LocalSearchParamsPtr getInitParams(double initial_sigma);
  // One search from sol with the record params (one of getInitParams').
  // Mind the sense of the result: true when the search ended with exactly
  // the starting fitness, that is when nothing improved; false when the
  // fitness changed in any way, or when the starting fitness is NaN. sol and
  // *pfitness then hold the best point found and its fitness.
  bool apply(double* sol, double* pfitness, void* eval_options, LocalSearchParamsPtr params);

  // Opt-in additions: unused, the facade behaves as it always has.

  // The objective as any callable, a capturing lambda for instance.
  CMAESC(std::function<double(const double* x, int n)> eval, int ndim);
  // A predicate with its own data.
  void setFinish(bool (*finish)(double best, void* data), void* data);
  // A predicate as any callable.
  template <class F, typename std::enable_if<!std::is_convertible<F, tFinish>::value, int>::type = 0>
  void setFinish(F finish) {
    setFinishFunction(std::function<bool(double)>(std::move(finish)));
  }
  void setObserver(std::function<void(const CMAESGeneration& g)> f);
  // Later apply calls draw from source (null: the process-wide source of
  // Random, the default). The caller owns it.
  void setRandomSource(RandomSource* source);
  // The notices ("CMAESC: ...") of later searches go to handler instead of
  // standard output, and their exception reports instead of standard error
  // (null: those streams, the default).
  void setNoticeHandler(tNoticeHandler handler, void* data);
  void setNoticeHandler(std::function<void(const char* text)> handler);
  void setStopRules(const CMAESStopRules& rules);
  // Offspring per generation (0: the default 4 + floor(3 ln N)); at least 3.
  // mu and the weights follow from it by the same formulas.
  void setPopulationSize(int lambda);
  // Threads for a search's eigensolver and matrix products (1, the
  // default: the calling thread alone); they share the work from N = 192
  // on, below it one thread is quicker. Every count gives the same bits.
  // At most kMaxThreads; where the system refuses to start some of them
  // (a process or address-space limit), the search runs with those it
  // could start.
  static constexpr int kMaxThreads = 4096;
  void setThreads(int threads);
  // C is decomposed into B and D every `generations` generations, sampling
  // with the last B and D in between (0, the default: every generation, as
  // always; -1: every floor(0.5 / (ccov N)) + 1 generations, the gap
  // pycma's lazy decomposition leaves). Results differ from the default
  // run's, but are the same on every machine.
  void setDecompositionInterval(int generations);
  // apply then hands each generation's points to f at once (null: the
  // one-by-one objective again).
  void setBatchObjective(tCMAESBatchEval f);
  void setBatchObjective(
      std::function<void(const double* points, int count, int dim, double* fitness)> f);
  // All the settings above as one value; setOptions refuses the values
  // their setters refuse, with std::invalid_argument.
  void setOptions(const CMAESOptions& options);
  const CMAESOptions& options() const { return m_options; }
  // How later searches keep their points in the box (classic, the
  // default: as always) and which adaptation they run (classic, the
  // default). See docs/library.md for when to choose which.
  void setBoxHandling(CMAESBoxHandling handling);
  void setUpdate(CMAESUpdate update);
  // A record for a warm start: step size sigma, and the covariance matrix
  // diag(stds[i]^2) (pycma's CMA_stds: initial step sigma * stds[i] along
  // coordinate i), or the n x n symmetric positive definite matrix cov, row
  // after row. Refused with std::invalid_argument for a non-positive or
  // non-finite step, or a cov that is not symmetric positive definite.
  std::unique_ptr<LocalSearchParamsCMAES> newStateWithStds(double sigma, const double* stds) const;
  std::unique_ptr<LocalSearchParamsCMAES> newStateWithCovariance(double sigma,
                                                                 const double* cov) const;
  // The result of the last apply that ended normally.
  CMAESResult lastResult() const { return m_last; }
  // The search mean at the end of that apply, dim values.
  const std::vector<double>& lastMean() const { return m_last_mean; }
  int dimension() const { return m_dim; }
  // The box's bounds, dim values each, or null without a box.
  const double* lowerBounds() const { return m_mins; }
  const double* upperBounds() const { return m_maxs; }
  // The objective's value at x, called as a search calls it (the batch
  // objective when one is set).
  double evaluate(const double* x, void* eval_options) const;
  // A record as getInitParams makes it, owned and of the derived type; a
  // step size that is not positive and finite is refused with
  // std::invalid_argument (getInitParams takes any).
  std::unique_ptr<LocalSearchParamsCMAES> newState(double sigma) const;
  // A search saved by CMAESAskTell::save, going on where it was: params (a
  // record of this facade's dimension) and the facade's random source are
  // set as the search left them, and sol gets the best point at the end.
  // The facade must have the saved search's dimension, budget, box,
  // population size, stop rules, decomposition interval and methods. It runs
  // the search again on the saved values, without the objective; a text
  // that is not a whole, well formed saved search, or whose values do not
  // lead to its saved record and random source, is refused with
  // std::invalid_argument, and params and the source are left as they were.
  CMAESAskTell resume(std::istream& in, double* sol, LocalSearchParamsPtr params,
                      void* eval_options);
  // A search from sol and its fitness, with record params, driven through
  // ask and tell; sol must outlive it.
  CMAESAskTell start(double* sol, double fitness, LocalSearchParamsPtr params,
                     void* eval_options);

protected:
  int m_dim;
  int m_maxeval;
  tCMAESEval m_eval;
  tFinish m_finish;
  double* m_mins;
  double* m_maxs;
  bool m_check_bound;

private:
  void setFinishFunction(std::function<bool(double)> finish);
  cmaes_ls::detail::SearchProblem problem(void* eval_options) const;
  LocalSearchParamsCMAES* checkedState(LocalSearchParamsPtr params, const char* who) const;

  // The objective as a callable, when the facade was made with one (m_eval
  // is then null).
  std::function<double(const double*, int)> m_eval_function;
  CMAESOptions m_options;
  CMAESResult m_last{false, 0.0, 0, 0, CMAESStop::budget};
  std::vector<double> m_last_mean;
};

#endif
