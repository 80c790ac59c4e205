// One CMA-ES search: the generation's steps, from sampling to the adaptation.
#include "search/cmaes_search.h"

#include "linalg/cmaes_kernels.h"
#include "crmath.h"
#include "random.h"
#include "linalg/newmat_lock.h"
#include "search/notices.h"
#include "linalg/symeig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>
#include <stdexcept>

// Stream output of matrices; it needs <iostream> seen first.
#include <newmat/newmatap.h>
#include <newmat/newmatio.h>

using namespace cmaes_ls::util;  // the library's helpers

using namespace NEWMAT;

namespace cmaes_ls::detail {

namespace kn = cmaes_kernels;

namespace {

// The offspring one generation can evaluate: lambda, or the budget when that
// is smaller (then the first generation is the last), so that a population
// far above the budget costs no memory it cannot use. At least one column.
int generationCapacity(int lambda, int maxeval) { return std::max(1, std::min(lambda, maxeval)); }

// Below this dimension a search's loops are too short to share.
const int kThreadsFromDimension = 192;

// Generations from one decomposition to the next: `setting` itself when
// above 0; every generation for 0; for -1 the first whole number of
// generations whose evaluations exceed pycma's lazy gap
// 0.5 N lambda / ((c1 + cmu) N^2), whose c1 + cmu is ccov here.
int decompositionInterval(int setting, double ccov, int n) {
  if (setting > 0) return setting;
  if (setting == 0) return 1;
  const double gap = 0.5 / (ccov * n);
  return gap < 1e6 ? static_cast<int>(std::floor(gap)) + 1 : 1000000;
}

}  // namespace

void fillStandardNormal(Matrix& m) { Random::normals(m.Store(), m.Storage()); }
void fillStandardNormal(Matrix& m, RandomSource& source) { source.normals(m.Store(), m.Storage()); }

const std::vector<CMAESSearch::Step>& CMAESSearch::steps() {
  static const std::vector<Step> table = {
      {"restart check (is the record still finite?)", &CMAESSearch::restartIfWornOut,
       Phase::sampling},
      {"sample (deviates and offspring)", &CMAESSearch::sample, Phase::sampling},
      {"evaluate (box handler, objective included)", &CMAESSearch::evaluate, Phase::evaluation},
      {"rank", &CMAESSearch::rank, Phase::selection},
      {"trace switch", &CMAESSearch::switchTraceOn, Phase::selection},
      {"keep the best", &CMAESSearch::keepBest, Phase::selection},
      {"flat-fitness check", &CMAESSearch::checkFlatFitness, Phase::adaptation},
      {"recombination and evolution paths", &CMAESSearch::recombine, Phase::adaptation},
      {"covariance update", &CMAESSearch::updateCovariance, Phase::adaptation},
      {"step-size update", &CMAESSearch::updateStepSize, Phase::adaptation},
      {"symmetrise", &CMAESSearch::symmetrise, Phase::adaptation},
      {"decompose (eigenvalues, safeguard, roots, BD)", &CMAESSearch::decompose,
       Phase::adaptation},
      {"axis safeguards", &CMAESSearch::checkAxes, Phase::adaptation},
  };
  return table;
}

// The fitness rows and offspring matrices start zero-filled, so nothing ever
// reads an unset element, even in the trace of a first generation cut short
// by the budget.
CMAESSearch::CMAESSearch(const double* sol, double fitness, LocalSearchParamsCMAES& state,
                         const SearchProblem& problem, const CMAESOptions& options)
    : N_(problem.dim),
      s_(state),
      problem_(problem),
      options_(options),
      st_(cmaesStrategy(problem.dim, options.lambda)),
      current_(options.update == CMAESUpdate::current),
      cur_(currentStrategy(problem.dim, st_.lambda)),
      box_(options.box_handling),
      stopeval_(problem.maxeval),
      bnd_(problem.lower.empty() ? nullptr : const_cast<double*>(problem.lower.data()),
           problem.upper.empty() ? nullptr : const_cast<double*>(problem.upper.data()), N_, 1,
           1),
      debug_(problem.debug),
      debug_at_(debug_at),
      generation_size_(st_.lambda),
      capacity_(generationCapacity(st_.lambda, problem.maxeval)),
      start_fitness_(fitness),
      start_sigma_(state.sigma),
      xmean_(N_),
      fit_better_(fitness),
      arz_(N_, capacity_),
      arx_(N_, capacity_),
      arxvalid_(N_, capacity_),
      arfitness_sel_(capacity_),
      arfitness_raw_(capacity_),
      arindex_(capacity_),
      arindex_raw_(capacity_),
      arx_bests_(N_, std::min(st_.mu, capacity_)),
      arz_bests_(N_, std::min(st_.mu, capacity_)),
      zmean_(N_, 1),
      zero_diagonal_(N_),
      triu_(0),
      triu1_(0),
      S_(0),
      eigen_(N_),
      source_(options.source ? *options.source : Random::processWide()),
      point_(N_),
      bd_(static_cast<size_t>(N_) * N_),
      left_(static_cast<size_t>(N_) * std::min(st_.mu, capacity_)),
      right_(static_cast<size_t>(N_) * std::min(st_.mu, capacity_)),
      scaled_(static_cast<size_t>(N_) * std::min(st_.mu, capacity_)),
      transposed_(static_cast<size_t>(N_) * std::min(st_.mu, capacity_)),
      v_(N_),
      column_(N_) {
  for (int i = 0; i < N_; ++i) xmean_[i] = sol[i];
  better_ = xmean_;
  arx_ = 0.0;
  arxvalid_ = 0.0;
  arfitness_sel_ = 0.0;
  arfitness_raw_ = 0.0;
  zero_diagonal_ = 0.0;
  asked_.reserve(capacity_);
  started_ = std::chrono::steady_clock::now();
  if (options_.threads > 1 && N_ >= kThreadsFromDimension) {
    pool_ = std::make_unique<ThreadPool>(options_.threads);
    eigen_.setPool(pool_.get());
  }
  if (box_ == CMAESBoxHandling::transform && !problem_.lower.empty())
    transform_ = std::make_unique<BoundTransform>(problem_.lower, problem_.upper);
  if (transform_ && current_) folded_ = arx_;
  if (current_) {
    ys_.resize(static_cast<size_t>(N_) * capacity_);
    zs_.resize(static_cast<size_t>(N_) * capacity_);
    ymean_.resize(N_);
    zmean_current_.resize(N_);
  }
  decompose_every_ = decompositionInterval(options_.decomposition_interval, covarianceRate(), N_);
  NoticeScope scope(options_.notices);
  traceSettings();
  if (!goesOn()) endSearch(true);
}

// The budget, then the predicate, then (after a generation) the stop rules.
bool CMAESSearch::goesOn() {
  if (!(counteval_ < stopeval_)) {
    reason_ = CMAESStop::budget;
    return false;
  }
  if (finishPredicate()) {
    reason_ = CMAESStop::finish;
    return false;
  }
  return countiter_ == 0 || !stopRuleFires();
}

bool CMAESSearch::finishPredicate() const {
  if (options_.finish) return options_.finish(fit_better_);
  return problem_.finish(fit_better_);
}

// Only a search stopped between generations traces its result.
void CMAESSearch::endSearch(bool traced) {
  if (traced) traceResult();
  done_ = true;
}

int CMAESSearch::ask(double* points) {
  if (done_) return 0;
  if (!pending_) {
    NoticeScope scope(options_.notices);
    for (const Step& step : steps())
      if (step.phase == Phase::sampling) (this->*step.run)();
    beginEvaluation();
    pending_ = true;
  }
  const int ld = arxvalid_.Ncols();
  const double* valid = arxvalid_.Store();
  int row = 0;
  for (const int k : asked_) {
    for (int i = 0; i < N_; ++i) points[row * N_ + i] = valid[i * ld + k];
    ++row;
  }
  return row;
}

void CMAESSearch::tell(const double* fitness) {
  if (done_) return;
  if (!pending_) throw std::logic_error("CMAESAskTell::tell: no points were asked for");
  for (std::size_t j = 0; j < asked_.size(); ++j) arfitness_raw_[asked_[j]] = fitness[j];
  calls_ += static_cast<int>(asked_.size());
  pending_ = false;
  NoticeScope scope(options_.notices);
  endEvaluation();
  completeGeneration();
}

void CMAESSearch::abandon(const double* fitness, int evaluated) {
  for (int j = 0; j < evaluated; ++j) arfitness_raw_[asked_[j]] = fitness[j];
  calls_ += evaluated + 1;  // the call that threw counts
  pending_ = false;
  NoticeScope scope(options_.notices);
  if (evaluation_accepted_) bnd_.abandonGeneration(generation_size_, arfitness_raw_, arfitness_sel_);
  if (ownBoxMethod()) copyRawToSelection();
  completeGeneration();
}

// The rest of a generation once its values are known; a generation the
// budget ended is not adapted.
void CMAESSearch::completeGeneration() {
  if (counteval_ == stopeval_) last_ = true;
  traceOffspring();
  const double best_before = fit_better_;
  for (const Step& step : steps())
    if (step.phase == Phase::selection) (this->*step.run)();
  since_improved_ = less_nanlast(fit_better_, best_before) ? 0 : since_improved_ + 1;
  if (options_.stop.tolfun > 0 || options_.stop.tolfunhist > 0) noteGenerationBest();
  if (options_.stop.tolstagnation > 0) noteGenerationHistory();
  if (last_) {
    report();
    reason_ = CMAESStop::budget;
    endSearch(false);
    return;
  }
  // A newmat error here (a decomposition that does not converge) leaves
  // the record to be restarted: none escapes the search.
  try {
    for (const Step& step : steps())
      if (step.phase == Phase::adaptation) (this->*step.run)();
  } catch (const NEWMAT::Exception&) {
    worn_ = true;
  }
  report();
  if (!goesOn()) endSearch(true);
}

// The handler's history length is that of a whole generation.
void CMAESSearch::beginEvaluation() {
  if (ownBoxMethod()) {
    evaluation_accepted_ = false;
    repairOwnWay();
    return;
  }
  bnd_.setParam(st_.lambda, st_.mueff, s_.sigma, s_.C);
  evaluation_accepted_ = bnd_.repairGeneration(xmean_, arx_, generation_size_, arxvalid_, arfitness_raw_,
                                               arfitness_sel_, asked_);
}

void CMAESSearch::endEvaluation() {
  if (ownBoxMethod()) copyRawToSelection();
  if (evaluation_accepted_)
    bnd_.penaliseGeneration(xmean_, arx_, generation_size_, arxvalid_, arfitness_raw_, arfitness_sel_);
}

double CMAESSearch::objective(const double* x) {
  if (problem_.eval) {
    std::copy(x, x + N_, point_.begin());
    return problem_.eval(point_.data(), N_, problem_.eval_options);
  }
  return problem_.eval_function(x, N_);
}

// The whole evaluation step, for a caller of the step table (the
// benchmark): as apply evaluates a generation.
void CMAESSearch::evaluate() {
  beginEvaluation();
  const int ld = arxvalid_.Ncols();
  const double* valid = arxvalid_.Store();
  std::size_t j = 0;
  try {
    for (; j < asked_.size(); ++j) {
      for (int i = 0; i < N_; ++i) point_[i] = valid[i * ld + asked_[j]];
      arfitness_raw_[asked_[j]] = objective(point_.data());
    }
  } catch (const NEWMAT::Exception&) {
    calls_ += static_cast<int>(j) + 1;
    if (evaluation_accepted_) bnd_.abandonGeneration(generation_size_, arfitness_raw_, arfitness_sel_);
    if (ownBoxMethod()) copyRawToSelection();
    if (counteval_ == stopeval_) last_ = true;
    return;
  }
  calls_ += static_cast<int>(asked_.size());
  endEvaluation();
  if (counteval_ == stopeval_) last_ = true;
}

// As many offspring as the budget allows; the deviates are drawn for a
// whole generation even when it is cut short.
void CMAESSearch::sample() {
  ++countiter_;
  drawDeviates();
  traceSamplingInputs();
  const int sampled = std::min(generation_size_, stopeval_ - counteval_);
  kn::sampleOffspring(xmean_.Store(), s_.sigma, s_.BD.Store(), N_, arz_.Store(), capacity_,
                      sampled, arx_.Store(), pool_.get());
  placeInjected(sampled);
  counteval_ += sampled;
  if (sampled < generation_size_) {
    // Only the sampled offspring are evaluated and ranked, so the objective
    // is called once per counted offspring and never on a stale column.
    generation_size_ = sampled;
    last_ = true;
  }
}

// A generation's deviates, N rows of lambda drawn row by row. When the budget
// ends the search within its first generation only its first columns are
// kept, but the whole generation is drawn, so the source moves on as far as
// it always did.
void CMAESSearch::drawDeviates() {
  if (capacity_ == st_.lambda) {
    fillStandardNormal(arz_, source_);
    return;
  }
  std::vector<double> dropped(std::min(st_.lambda - capacity_, 4096));
  for (int i = 0; i < N_; ++i) {
    source_.normals(arz_.Store() + static_cast<std::size_t>(i) * capacity_, capacity_);
    for (int left = st_.lambda - capacity_; left > 0;) {
      const int k = std::min(left, static_cast<int>(dropped.size()));
      source_.normals(dropped.data(), k);
      left -= k;
    }
  }
}

// The comparator puts NaN after every number, so the partial sorts always
// see a strict weak order; for numbers it is the plain one. It is that of
// sort_index_matrix_nanlast over each row, written out so that the sorts
// inline it: the same comparisons in the same order, so the same rankings.
void CMAESSearch::rank() {
  const double* sel = arfitness_sel_.Store();
  range(1, generation_size_, arindex_.data());
  // The update current weighs every offspring, so it ranks them all.
  const int ordered = current_ ? generation_size_ : std::min(st_.mu, generation_size_);
  std::partial_sort(arindex_.begin(), arindex_.begin() + ordered,
                    arindex_.begin() + generation_size_,
                    [sel](int i, int j) { return orderedNanLast(sel[i - 1], sel[j - 1]); });

  const double* raw = arfitness_raw_.Store();
  range(1, generation_size_, arindex_raw_.data());
  std::partial_sort(arindex_raw_.begin(), arindex_raw_.begin() + 1, arindex_raw_.begin() + generation_size_,
                    [raw](int i, int j) { return orderedNanLast(raw[i - 1], raw[j - 1]); });
  newbest_ = arindex_raw_[0];
  traceNewBest();
  fit_actual_ = arfitness_raw_[newbest_ - 1];
}

void CMAESSearch::switchTraceOn() {
  if (debug_at_ != -1 && !debug_) debug_ = (counteval_ == debug_at_);
}

// In the ranking's order, NaN after every number, so any number improves on
// a NaN starting fitness.
void CMAESSearch::keepBest() {
  if (less_nanlast(fit_actual_, fit_better_)) {
    fit_better_ = fit_actual_;
    // better_ = arxvalid_.Column(newbest_), as element copies.
    const int ld = arxvalid_.Ncols();
    const Real* column = arxvalid_.Store() + (newbest_ - 1);
    for (int i = 0; i < N_; ++i) better_[i] = column[i * ld];
    s_.maxsigma = s_.sigma;
    noteBestCall();
  }
}

// The generation's values were told in the order of asked_, after the
// calls before it.
void CMAESSearch::noteBestCall() {
  const auto at = std::find(asked_.begin(), asked_.end(), newbest_ - 1);
  const int before = calls_ - static_cast<int>(asked_.size());
  best_call_ = std::max(1, before + static_cast<int>(at - asked_.begin()) + 1);
}

// Compares values, so tied offspring may come in any order: whichever of
// the values tied at a position is taken, the best value equals it or not
// alike (they are equal numbers, or NaNs, which equal nothing). So where
// the ranking ordered the position, its value serves; the position may lie
// beyond the mu positions it ordered, and then it is found here.
void CMAESSearch::checkFlatFitness() {
  const int posconv = cmaesPosconv(generation_size_);
  const double* sel = arfitness_sel_.Store();
  const int ordered = current_ ? generation_size_ : std::min(st_.mu, generation_size_);
  const double at = posconv < ordered ? sel[arindex_[posconv] - 1]
                                      : nthSmallestNanLast(sel, generation_size_, posconv, order_scratch_);
  flat_ = sel[arindex_[0] - 1] == at;
  flat_run_ = flat_ ? flat_run_ + 1 : 0;
  if (flat_) s_.sigma = s_.sigma * crmath::exp(stepSizeRate() / stepSizeDamping() + 0.2);
}

// With a record of the run's shape the kernels give the same bits as
//   xmean = arx_bests * weights;  zmean = arz_bests * weights;
//   ps = (1 - cs) * ps + sqrt((2 - cs) * cs * mueff) * (B * zmean);
//   pc = (1 - cc) * pc + (sqrt((2 - cc) * cc * mueff) * hsig) * (B * D * zmean);
// without the temporaries of each product and sum. B * D is the record's BD
// when the search formed that itself, and is formed here otherwise; it
// serves the covariance update too.
void CMAESSearch::recombine() {
  if (current_) {
    adaptCurrent();
    return;
  }
  const int mu = st_.mu;
  const double cs = st_.cs, cc = st_.cc, mueff = st_.mueff;
  getColumns(adaptationPoints(), arindex_.data(), mu, arx_bests_);
  getColumns(arz_, arindex_.data(), mu, arz_bests_);

  const double ps_factor = std::sqrt((2 - cs) * cs * mueff);
  bd_now_ = productBD();
  kn::multiply(arx_bests_.Store(), N_, mu, st_.weights.Store(), 1, 1, xmean_.Store(), 1);
  kn::multiply(arz_bests_.Store(), N_, mu, st_.weights.Store(), 1, 1, zmean_.Store(), 1);
  kn::multiply(s_.B.Store(), N_, N_, zmean_.Store(), 1, 1, v_.data(), 1);
  kn::scaledSum(1 - cs, s_.ps.Store(), ps_factor, v_.data(), N_, s_.ps.Store());

  // hsig stalls pc while ps is long, i.e. while the step size is growing.
  const double P = std::sqrt(1 - crmath::pow(1 - cs, 2.0 * counteval_ / generation_size_));
  norm_ps_ = norm(s_.ps);
  const double R = norm_ps_ / P / st_.chiN;
  const double T = 1.5 + 1.0 / (N_ + 1);
  hsig_ = (R < T) ? 1.0 : 0.0;

  const double pc_factor = std::sqrt((2 - cc) * cc * mueff) * hsig_;
  kn::multiply(bd_now_, N_, N_, zmean_.Store(), 1, 1, v_.data(), 1);
  kn::scaledSum(1 - cc, s_.pc.Store(), pc_factor, v_.data(), N_, s_.pc.Store());
  tracePaths();
}

// Same bits as
//   C = ((1 - ccov) * C + a * (pc * pc.t() + b * C)) +
//       (c * (B * D * arz_bests)) * weights.AsDiagonal() * (BD * arz_bests).t();
// (B * D) * arz_bests from the B * D of the recombination, BD * arz_bests
// only when BD is not bit for bit B * D (it always is once the search has
// decomposed C itself), then one loop over C instead of five N x N
// temporaries. Only the upper triangle is kept by symmetrise, so only that
// is updated, unless the trace prints the whole of C.
void CMAESSearch::updateCovariance() {
  if (current_) return;  // adaptCurrent did it
  const int mu = st_.mu;
  const double mucov = st_.mucov, ccov = st_.ccov, cc = st_.cc;
  kn::multiply(bd_now_, N_, N_, arz_bests_.Store(), mu, mu, left_.data(), mu, pool_.get());
  const double* right = left_.data();
  if (bd_now_ != s_.BD.Store() &&
      std::memcmp(bd_now_, s_.BD.Store(), bd_.size() * sizeof(double)) != 0) {
    kn::multiply(s_.BD.Store(), N_, N_, arz_bests_.Store(), mu, mu, right_.data(), mu,
                 pool_.get());
    right = right_.data();
  }
  kn::CovarianceUpdate u;
  u.n = N_;
  u.mu = mu;
  u.ccov = ccov;
  u.rankOne = (1 / mucov) * ccov;
  u.hsigCorrection = (1 - hsig_) * cc * (2 - cc);
  u.rankMu = (1 + (-1.0) / mucov) * ccov;
  u.pc = s_.pc.Store();
  u.L = left_.data();
  u.R = right;
  u.weights = st_.weights.Store();
  u.work = scaled_.data();
  u.transposed = transposed_.data();
  u.pool = pool_.get();
  u.upperOnly = !debug_;
  kn::updateCovariance(u, s_.C.Store());
  traceCovariance();
}

void CMAESSearch::updateStepSize() {
  if (current_) return;  // adaptCurrent did it
  s_.sigma = s_.sigma * crmath::exp((st_.cs / st_.damps) * (norm_ps_ / st_.chiN - 1));
}

// The upper triangle mirrored: C becomes exactly symmetric. The kernel
// gives the bits of C = triu + triu1.t() (triu1 with a zero diagonal) in
// place; the triangles and S are formed only for the trace, and only a
// search that traces holds them (1.5 N x N doubles).
void CMAESSearch::symmetrise() {
  if (debug_ && S_.Nrows() != N_) {
    triu_.ReSize(N_);
    triu1_.ReSize(N_);
    S_.ReSize(N_);
  }
  if (debug_) {
    triu_ << s_.C;
    triu1_ << s_.C;
    triu1_.Inject(zero_diagonal_);
    traceTriangles();
  }
  kn::mirrorUpper(s_.C.Store(), N_, pool_.get());
  if (debug_) {
    S_ << s_.C;
    traceSymmetric();
  }
}

// B and D from C (the own solver: EigenValues' bits from C's lower
// triangle, which is what S << C keeps), D floored and bounded in condition by checkDiag, then
// the square roots of D and BD = B * D. The roots give the same bits as
// D << sqrt(Matrix(D)) without the N x N temporary whose off-diagonal
// roots are thrown away; BD is 0.0 + B(i, j) * D(j) per element, in place.
// With a decomposition interval above 1, the generations in between keep
// the last B, D and BD (and their safeguard's corrections).
void CMAESSearch::decompose() {
  // A C that is no longer finite has no decomposition; the record is
  // restarted before the next generation samples.
  if (!kn::allFinite(s_.C.Store(), s_.C.Storage(), pool_.get())) {
    bd_is_product_ = false;
    worn_ = true;
    return;
  }
  if (countiter_ % decompose_every_ != 0) return;
  bd_is_product_ = false;  // B and D change from here on
  // The own solver; where it cannot vouch for newmat's bits, newmat itself
  // (as symeig::eigenValues does), under the newmat lock.
  if (!eigen_.decompose(s_.C.Store(), s_.D.Store(), s_.B.Store())) {
    NewmatSection newmat;
    NEWMAT::SymmetricMatrix S(N_);
    S << s_.C;
    NEWMAT::EigenValues(S, s_.D, s_.B);
  }
  traceDecomposition();
  checkDiag(s_.C, s_.D);
  for (int i = 0; i < N_; ++i) s_.D[i] = sqrt_double(s_.D[i]);
  traceRoots();
  kn::timesDiagonal(s_.B.Store(), s_.D.Store(), N_, s_.BD.Store(), pool_.get());
  bd_is_product_ = true;
}

// Nothing but decompose writes B, D or BD within a search, so once it has
// formed BD the next recombination can take it as B * D.
const double* CMAESSearch::productBD() {
  if (bd_is_product_) return s_.BD.Store();
  kn::timesDiagonal(s_.B.Store(), s_.D.Store(), N_, bd_.data(), pool_.get());
  return bd_.data();
}

void CMAESSearch::checkAxes() {
  if (worn_) return;
  checkAxis(xmean_, covarianceRate(), stepSizeRate(), stepSizeDamping(), countiter_, s_.sigma, s_.C,
            s_.BD, axis_scratch_);
}

int CMAESSearch::finish(double* sol, double& fitness) const {
  for (int i = 0; i < N_; ++i) sol[i] = better_[i];
  fitness = fit_better_;
  return counteval_;
}

}  // namespace cmaes_ls::detail
