// Internal to the CMA-ES run: one search from one point, as an object that
// holds the search's working arrays (allocated once, when it starts) and
// does one step of a generation per method. CMAESCapply calls the steps in
// order; the benchmark times them one by one. Not part of the installed
// interface.
#ifndef CMAES_SEARCH_H
#define CMAES_SEARCH_H

#include "cmaes.h"
#include "search/cmaes_strategy.h"
#include "search/current_strategy.h"
#include "box/bound_transform.h"
#include "cmaescb.h"
#include "search/search_problem.h"
#include "linalg/symeig.h"

#include <chrono>
#include <memory>
#include <vector>

namespace cmaes_ls::detail {

class CMAESSearch {
public:
  // The record must have the run's shape (see CMAESCapply); problem and
  // options must outlive the search. Construction writes the trace's settings and tests
  // whether a first generation is to run at all.
  CMAESSearch(const double* sol, double fitness, LocalSearchParamsCMAES& state,
              const SearchProblem& problem, const CMAESOptions& options);
  CMAESSearch(const CMAESSearch&) = delete;
  CMAESSearch& operator=(const CMAESSearch&) = delete;

  // The steps of a generation, in the order they run. The evaluation step
  // is done in two halves by ask and tell; a benchmark that times the table
  // runs it whole.
  enum class Phase { sampling, evaluation, selection, adaptation };
  struct Step {
    const char* name;
    void (CMAESSearch::*run)();
    Phase phase;
  };
  static const std::vector<Step>& steps();

  void restartIfWornOut(); // a record or mean no longer finite starts afresh
  void sample();           // standard normal deviates and offspring, within the budget
  void evaluate();         // repaired, evaluated (the problem's objective) and penalised
  void rank();             // by penalised fitness (mu best) and raw fitness (the best)
  void switchTraceOn();    // when the process-wide trace setting is reached
  void keepBest();         // best point and fitness so far
  void checkFlatFitness(); // a step-size increase when the ranking is flat
  void recombine();        // new mean and the two evolution paths
  void updateCovariance(); // rank-one and rank-mu update of C
  void updateStepSize();   // cumulative step-size adaptation
  void symmetrise();       // C mirrored from its upper triangle
  void decompose();        // eigenvalues, their safeguard, D and BD
  void checkAxes();        // the coordinate and principal-axis safeguards

  // The generation as its caller drives it. ask writes the points to
  // evaluate (at most lambda rows of N) and returns how many, 0 once done;
  // tell takes their values and completes the generation. abandon ends an
  // evaluation that a newmat exception from the objective cut short after
  // the first `evaluated` values, as the box handler does.
  int ask(double* points);
  void tell(const double* fitness);
  void abandon(const double* fitness, int evaluated);
  // Points (count rows of N) for the first offspring of the next sampling.
  void inject(const double* points, int count);
  bool done() const { return done_; }
  int lambda() const { return st_.lambda; }
  // The most points one ask writes: lambda, or the budget when smaller.
  int capacity() const { return capacity_; }
  int dim() const { return N_; }
  CMAESResult result() const;
  const NEWMAT::ColumnVector& mean() const { return xmean_; }

  // Copies the best point and its fitness out; returns the offspring sampled.
  int finish(double* sol, double& fitness) const;

  // Trace output, each named after what it prints.
  void traceSettings() const;
  void traceResult() const;

private:
  bool goesOn();
  void drawDeviates();
  bool stopRuleFires();
  bool furtherRuleFires();  // pycma's further criteria
  bool stops(CMAESStop reason);
  void noteGenerationHistory();
  bool stagnated() const;
  bool axisWithoutEffect() const;
  bool coordinateWithoutEffect() const;
  void noteGenerationBest();
  void noteBestCall();
  void endSearch(bool traced);
  void beginEvaluation();
  void endEvaluation();
  void completeGeneration();
  void report() const;
  bool finishPredicate() const;
  double objective(const double* x);
  bool recordFinite() const;
  const double* productBD();
  void traceRestart(double sigma) const;
  void traceSamplingInputs() const;
  void traceOffspring() const;
  void traceNewBest() const;
  void tracePaths() const;
  void traceCovariance() const;
  void traceTriangles() const;
  void traceSymmetric() const;
  void traceDecomposition() const;
  void traceRoots() const;
  // The box methods transform and resample (cmaes_search_box.cpp).
  bool ownBoxMethod() const;
  void repairOwnWay();
  void resampleIntoBox(int k);
  bool columnInBox(int k) const;
  void copyRawToSelection();
  NEWMAT::Matrix& adaptationPoints();  // the offspring the mean and paths learn from
  // Injected points (cmaes_search_inject.cpp).
  void placeInjected(int sampled);
  // The update current (cmaes_search_current.cpp), its steps in order.
  void adaptCurrent();
  void stepsOfRanked();
  void updatePathsCurrent();
  void updateCovarianceCurrent();
  void moveMeanAndStepSize();
  // x (N) as a step of the sampling distribution: y = (x - m) / sigma and
  // z = D^-1 B^T y, so that y = B D z.
  void stepOf(const double* x, double* y, double* z) const;
  double stepSizeRate() const;     // cs of the update in use
  double stepSizeDamping() const;  // damps of the update in use
  double covarianceRate() const;   // ccov, or c1 + cmu

  const int N_;
  LocalSearchParamsCMAES& s_;  // the record, adapted in place
  const SearchProblem& problem_;
  const CMAESOptions& options_;
  const CMAESStrategy st_;
  const bool current_;  // the update current, else classic
  const CurrentStrategy cur_;
  const CMAESBoxHandling box_;
  std::unique_ptr<BoundTransform> transform_;  // with the box method transform
  const int stopeval_;
  CMAESBnd bnd_;
  int debug_;
  const int debug_at_;  // the process-wide trace setting, as the search began

  // Offspring of this generation: st_.lambda (the population size), lowered
  // once, when the budget cuts the last generation short.
  int generation_size_;
  const int capacity_;  // columns of a generation's arrays
  int counteval_ = 0;
  int countiter_ = 0;
  bool last_ = false;
  bool worn_ = false;  // the adaptation left the record unusable
  bool done_ = false;
  bool pending_ = false;  // points handed out, their values not yet told
  bool evaluation_accepted_ = false;  // the handler took this generation
  int calls_ = 0;         // objective values used
  int best_call_ = 0;     // the call that gave the best fitness, from 1
  std::vector<int> asked_;  // the offspring whose points ask handed out
  double start_fitness_;
  double start_sigma_;
  CMAESStop reason_ = CMAESStop::budget;
  std::vector<double> best_history_;  // tolfun: the generations' best raw fitness
  int since_improved_ = 0;            // stagnation: generations without a new best
  bool flat_ = false;                 // this generation's ranking was flat
  int flat_run_ = 0;                  // tolflatfitness: flat generations in a row
  // tolstagnation: the generations' best and median raw fitness
  std::vector<double> best_all_, median_all_;
  std::vector<double> median_scratch_;
  std::chrono::steady_clock::time_point started_;  // timeout

  NEWMAT::ColumnVector xmean_;
  NEWMAT::ColumnVector better_;  // best point so far
  double fit_better_;            // and its fitness
  double fit_actual_ = 0.0;      // best raw fitness of this generation
  int newbest_ = 1;              // its 1-based offspring number

  NEWMAT::Matrix arz_;  // standard normal deviates, N x lambda
  NEWMAT::Matrix arx_;  // offspring as sampled
  NEWMAT::Matrix arxvalid_;  // offspring repaired into the box
  NEWMAT::Matrix folded_;    // transform, current update: arx_ folded into the one-to-one domain
  NEWMAT::RowVector arfitness_, arfitness_sel_, arfitness_raw_;
  std::vector<int> arindex_, arindex_raw_;  // rankings, 1-based offspring numbers

  NEWMAT::Matrix arx_bests_, arz_bests_;  // the mu best, in rank order
  NEWMAT::Matrix zmean_;
  bool bd_is_product_ = false;      // s_.BD is bit for bit B * D (timesDiagonal)
  const double* bd_now_ = nullptr;  // B * D of this generation: s_.BD or bd_
  double norm_ps_ = 0.0;  // of the new ps, shared by hsig and the step size
  double hsig_ = 0.0;

  NEWMAT::DiagonalMatrix zero_diagonal_;
  NEWMAT::UpperTriangularMatrix triu_, triu1_;
  NEWMAT::SymmetricMatrix S_;  // for the trace
  symeig::SymmetricEigen eigen_;
  std::unique_ptr<ThreadPool> pool_;  // with more than one thread, at large N
  int decompose_every_ = 1;           // generations from one decomposition to the next

  RandomSource& source_;
  std::vector<double> point_;  // one offspring for the objective

  // Scratch of the kernels.
  std::vector<double> bd_;      // B * D while the record's BD is not known to be it
  std::vector<double> left_;    // (B * D) * arz_bests
  std::vector<double> right_;   // BD * arz_bests, when BD is not bit for bit B * D
  std::vector<double> scaled_;  // the covariance kernel's own
  std::vector<double> transposed_;  // and its BD * arz_bests transposed
  std::vector<double> v_;       // a matrix-vector product
  std::vector<double> order_scratch_;  // the flat-fitness test's order statistic
  std::vector<double> axis_scratch_;   // checkAxis's copy of C's diagonal

  std::vector<double> injected_;  // rows of N waiting for the next sampling
  int injected_now_ = 0;          // offspring of this generation that were injected
  std::vector<bool> redrawn_;     // resample drew this offspring again
  std::vector<double> column_;    // one offspring's coordinates or deviates
  // The update current: the lambda steps y and z in rank order (row r of N)
  // and their weighted means.
  std::vector<double> ys_, zs_, ymean_, zmean_current_;
};

// The generations whose best fitness tolfun and tolfunhist look back on,
// 10 + ceil(30 N / lambda), as pycma counts them.
std::size_t tolfunWindow(int N, int lambda);

// Fills m with standard normal deviates, row by row, as randn does.
void fillStandardNormal(NEWMAT::Matrix& m);
void fillStandardNormal(NEWMAT::Matrix& m, RandomSource& source);

}  // namespace cmaes_ls::detail

#endif
