// The box-constraint handler: repair, penalty weights and their adaptation.
#include "cmaescb.h"

#include "linalg/cmaes_kernels.h"
#include "linalg/newmat_lock.h"
#include "search/notices.h"
#include "crmath.h"
#include "newutil.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <vector>

using namespace cmaes_ls::util;  // the library's helpers

using namespace NEWMAT;
namespace kn = cmaes_ls::detail::cmaes_kernels;

// x[0] .. x[n - 1] clipped into the bounds, into out.
static void clipIntoBounds(const double* x, int n, const double* lower, const double* upper,
                           double* out, std::vector<int>* corrected) {
  for (int i = 0; i < n; ++i) {
    double v = x[i];
    if (lower[i] > v) {
      v = lower[i];
      if (corrected) corrected->push_back(i);
    } else if (v > upper[i]) {
      v = upper[i];
      if (corrected) corrected->push_back(i);
    }
    out[i] = v;
  }
}

MyReturnMatrix xintobounds(const ColumnVector& mat, double* lower, double* upper,
                           std::vector<int>* corrected) {
  const int n = mat.Nrows();
  ColumnVector res(n);
  clipIntoBounds(mat.Store(), n, lower, upper, res.Store(), corrected);
  res.Release();
  return res.ForReturn();
}

MyReturnMatrix xintobounds(const ColumnVector& mat, double lower, double upper,
                           std::vector<int>* corrected) {
  const int n = mat.Nrows();
  std::vector<double> lo(n > 0 ? n : 0, lower);
  std::vector<double> up(n > 0 ? n : 0, upper);
  return xintobounds(mat, lo.data(), up.data(), corrected);
}

// m_diagC and m_scale start at 1.0: the first rescaling multiplies the zero
// weights by m_scale before it is ever computed, and they must stay zero.
CMAESBnd::CMAESBnd(double* lbound, double* ubound, int N, int check, int avanzed)
    : m_ndim(N),
      m_lambda(0),
      m_mueff(0.0),
      m_diagC(N),
      m_sigma(0.0),
      m_isactive(false),
      m_lbounds(nullptr),
      m_ubounds(nullptr),
      m_cmaes_criterion(false),
      m_scale(N),
      m_weights(N),
      m_dfithist(),
      m_dfithist_size(0),
      m_validfitval(0),
      m_iniphase(true),
      m_numapplied(0),
      m_point(N > 0 ? N : 0),
      m_excess(N > 0 ? N : 0),
      m_deferred_diagC(N > 0 ? N : 0) {
  m_diagC = 1.0;
  m_scale = 1.0;
  m_weights = 0.0;
  m_clipped.reserve(N > 0 ? N : 0);
  // setParam's trim length is at most 20 + 3 N (lambda >= 1).
  m_dfithist.keepEveryEntryUpTo(20 + 3 * static_cast<std::size_t>(N > 0 ? N : 0) + 2);
  m_isactive = (check != 0) && lbound != nullptr && ubound != nullptr;
  if (!m_isactive) return;

  m_cmaes_criterion = (avanzed != 0);
  m_lbounds = new double[N];
  m_ubounds = new double[N];
  std::copy(lbound, lbound + N, m_lbounds);
  std::copy(ubound, ubound + N, m_ubounds);
}

CMAESBnd::~CMAESBnd() {
  delete[] m_lbounds;
  m_lbounds = nullptr;
  delete[] m_ubounds;
  m_ubounds = nullptr;
  m_isactive = false;
}

void CMAESBnd::setParam(int lambda, double mueff, double sigma, Matrix& C) {
  m_lambda = lambda;
  m_mueff = mueff;
  m_sigma = sigma;
  m_dfithist_size = 20 + (3 * m_ndim) / lambda;
  m_dfithist.push(1.0);
  // Variances, not standard deviations. Checked access: a C of the wrong
  // size fails with newmat's index error instead of reading past it.
  for (int i = 0; i < m_ndim; ++i) m_diagC[i] = C(i + 1, i + 1);
}

static double atLeastOne(double x) { return x > 1 ? x : 1; }

void CMAESBnd::evalSols(ColumnVector& xmean, Matrix& arx, tCMAESEval eval, void* eval_options,
                        Matrix& arxvalid, RowVector& fitness_raw, RowVector& fitness_sel) {
  evalSols(xmean, arx, arx.Ncols(), eval, eval_options, arxvalid, fitness_raw, fitness_sel);
}

// A newmat exception, from the objective or a step, is reported and ends
// the generation's handling; the run goes on with what was written, the
// offspring not evaluated by then with a NaN fitness, so they rank last.
void CMAESBnd::evalSols(ColumnVector& xmean, Matrix& arx, int count, tCMAESEval eval,
                        void* eval_options, Matrix& arxvalid, RowVector& fitness_raw,
                        RowVector& fitness_sel) {
  std::vector<int> evaluable;
  if (!repairGeneration(xmean, arx, count, arxvalid, fitness_raw, fitness_sel, evaluable)) return;
  const int N = m_ndim, ld = arx.Ncols();
  const double* valid = arxvalid.Store();
  try {
    for (const int k : evaluable) {
      for (int i = 0; i < N; ++i) m_point[i] = valid[i * ld + k];
      fitness_raw[k] = eval(m_point.data(), N, eval_options);
    }
  } catch (const Exception&) {
    abandonGeneration(count, fitness_raw, fitness_sel);
    return;
  }
  penaliseGeneration(xmean, arx, count, arxvalid, fitness_raw, fitness_sel);
}

void CMAESBnd::reportException() const {
  const char* what = Exception::what();
  cmaes_ls::detail::report("Excepci\xF3n recuperada");
  cmaes_ls::detail::report(what ? what : "");
}

bool CMAESBnd::repairGeneration(const ColumnVector& xmean, const Matrix& arx, int count,
                                Matrix& arxvalid, RowVector& fitness_raw,
                                const RowVector& fitness_sel, std::vector<int>& evaluable) {
  evaluable.clear();
  try {
    ++m_numapplied;
    checkShapes(xmean, arx, count, arxvalid, fitness_raw, fitness_sel);
  } catch (const Exception&) {
    reportException();
    return false;
  }
  repair(arx, count, arxvalid, fitness_raw, evaluable);
  return true;
}

void CMAESBnd::penaliseGeneration(const ColumnVector& xmean, const Matrix& arx, int count,
                                  const Matrix& arxvalid, const RowVector& fitness_raw,
                                  RowVector& fitness_sel) {
  m_offspring_inside = m_repaired_inside;
  try {
    std::copy(fitness_raw.Store(), fitness_raw.Store() + count, fitness_sel.Store());
    if (!m_isactive || !m_cmaes_criterion) return;

    recordSpread(fitness_raw, count);
    rescaleWeights();
    m_clipped.clear();
    clipIntoBounds(xmean.Store(), m_ndim, m_lbounds, m_ubounds, m_excess.data(), &m_clipped);
    if (!m_clipped.empty()) {
      if (m_iniphase) runInitialPhase();
      // The signed excess over the box, as xmean - xintobounds(xmean).
      for (int i = 0; i < m_ndim; ++i) m_excess[i] = xmean[i] - m_excess[i];
      increaseWeights();
    }
    addPenalty(arx, count, arxvalid, fitness_raw, fitness_sel);
  } catch (const Exception&) {
    reportException();
    // Unpenalised: the handling did not get that far.
    std::copy(fitness_raw.Store(), fitness_raw.Store() + count, fitness_sel.Store());
  }
}

void CMAESBnd::abandonGeneration(int count, const RowVector& fitness_raw, RowVector& fitness_sel) {
  reportException();
  std::copy(fitness_raw.Store(), fitness_raw.Store() + count, fitness_sel.Store());
}

// Once, so that the steps below can loop over the stores.
void CMAESBnd::checkShapes(const ColumnVector& xmean, const Matrix& arx, int count,
                           const Matrix& arxvalid, const RowVector& fitness_raw,
                           const RowVector& fitness_sel) const {
  const int lambda = arx.Ncols();
  if (xmean.Nrows() != m_ndim || arx.Nrows() != m_ndim || arxvalid.Nrows() != m_ndim ||
      arxvalid.Ncols() != lambda || fitness_raw.Ncols() != lambda ||
      fitness_sel.Ncols() != lambda || count < 1 || count > lambda)
    Throw(Logic_error("CMAESBnd::evalSols: the offspring or fitness values are not of the "
                      "handler's dimension and generation size"));
}

// Only feasible points are ever evaluated: every column is repaired before
// the first call, so an objective that throws leaves the same matrix behind
// as one that does not. The projection gives the same bits as
//   arxvalid.Column(k) = xintobounds(arx.Column(k), ...)  for every k.
void CMAESBnd::repair(const Matrix& arx, int count, Matrix& arxvalid, RowVector& fitness_raw,
                      std::vector<int>& evaluable) {
  const int N = m_ndim, ld = arx.Ncols();
  m_offspring_inside = false;
  bool inside = false;
  if (m_isactive)
    inside = kn::projectColumns(arx.Store(), N, ld, count, m_lbounds, m_ubounds,
                                           arxvalid.Store(), ld);
  else
    kn::copyColumns(arx.Store(), N, ld, count, arxvalid.Store(), ld);

  // NaN until evaluated. A point with a coordinate that is not finite is
  // never handed to the objective and keeps its NaN.
  std::fill(fitness_raw.Store(), fitness_raw.Store() + count, std::nan(""));
  const double* valid = arxvalid.Store();
  for (int k = 0; k < count; ++k) {
    bool finite = true;
    for (int i = 0; i < N; ++i) finite = finite && std::isfinite(valid[i * ld + k]);
    inside = inside && finite;
    if (finite) evaluable.push_back(k);
  }
  m_repaired_inside = inside;
}

// The spread of the raw fitness (between its quartiles), normalised by the
// dimension, the mean variance and sigma^2, joins the history; a zero
// spread is replaced by the smallest positive value of the history. The
// first nonzero one drops the history's initial 1.
void CMAESBnd::recordSpread(const RowVector& fitness_raw, int count) {
  const int perc[2] = {25, 75};
  double quartiles[2];
  percentilesNanLast(fitness_raw.Store(), count, perc, 2, quartiles, m_rank_scratch);
  double val = (quartiles[1] - quartiles[0]) / m_ndim;
  val = val / mean(m_diagC);
  val = val / pow2(m_sigma);
  if (val == 0) {
    val = m_dfithist.minPositive();
  } else if (m_validfitval == 0) {
    m_dfithist.pop();
    m_validfitval = 1;
  }
  if (m_dfithist.size() == m_dfithist_size) m_dfithist.pop();
  m_dfithist.push(val);
}

// Undo the previous scale, then divide by the new one, whose geometric mean
// is 1. The kernel gives the bits of
//   m_weights = DotVectors(m_weights, m_scale);
//   m_scale = crmath::exp(0.1 * mean(log(m_diagC))) * pow(m_diagC, 0.9);
//   m_scale = m_scale / crmath::exp(mean(log(m_scale)));
//   m_weights = DivVectors(m_weights, m_scale);
// without a temporary vector per step.
//
// The weights start at +0.0 and stay there until the mean first leaves the
// box, and a scale from variances in [1e-100, 1e100] is finite and positive
// (it stays within 1e-201 .. 1e201), so multiplying by it or dividing by it
// leaves +0.0 as it is. While that holds the scale, whose logarithms and
// powers are most of the handler's cost, is not formed: the variances are
// kept and formScale forms it from them when it is needed.
void CMAESBnd::rescaleWeights() {
  const int n = m_ndim;
  if (weightsArePositiveZeros() && previousScaleKeepsZeros() &&
      variancesKeepZeros(m_diagC.Store())) {
    std::copy(m_diagC.Store(), m_diagC.Store() + n, m_deferred_diagC.begin());
    m_scale_deferred = true;
    return;
  }
  formScale();
  kn::rescaleBoxWeights(m_weights.Store(), m_scale.Store(), m_diagC.Store(), n);
}

bool CMAESBnd::weightsArePositiveZeros() const {
  const Real* w = m_weights.Store();
  for (int i = 0; i < m_ndim; ++i)
    if (w[i] != 0.0 || std::signbit(w[i])) return false;
  return true;
}

// A deferred scale is one of those; a formed one is checked.
bool CMAESBnd::previousScaleKeepsZeros() const {
  if (m_scale_deferred) return true;
  const Real* scale = m_scale.Store();
  for (int i = 0; i < m_ndim; ++i)
    if (!(scale[i] > 0.0 && scale[i] <= DBL_MAX)) return false;
  return true;
}

bool CMAESBnd::variancesKeepZeros(const double* diagC) const {
  for (int i = 0; i < m_ndim; ++i)
    if (!(diagC[i] >= 1e-100 && diagC[i] <= 1e100)) return false;
  return true;
}

void CMAESBnd::formScale() {
  if (!m_scale_deferred) return;
  kn::boxScale(m_scale.Store(), m_deferred_diagC.data(), m_ndim);
  m_scale_deferred = false;
}

// While the mean leaves the box early on, the weights start afresh from the
// median spread of the history; the phase ends once a valid spread has been
// seen and at least three generations have been handled.
void CMAESBnd::runInitialPhase() {
  formScale();
  cmaes_ls::detail::NewmatSection newmat;
  try {
    // The median of the history as a row, oldest first, as stored.
    const double hist_median = m_dfithist.middle();
    m_weights = 2.0002 * hist_median;
    m_weights = DivVectors(m_weights, m_scale);
  } catch (const Exception&) {
    const char* what = Exception::what();
    cmaes_ls::detail::report(std::string("Dentro de iniphase : ") + (what ? what : ""));
  }
  if (m_validfitval != 0 && m_numapplied > 2) {
    m_iniphase = false;
    m_dfithist.forgetPositions();  // the history's only positional reader
  }
}

// Every clipped coordinate of the mean that lies further outside than
// about three standard deviations raises all the weights once.
void CMAESBnd::increaseWeights() {
  const int N = m_ndim;
  const double umbral_out = atLeastOne(sqrt(N) / m_mueff) * 3 * m_sigma;
  const double increm = crmath::pow(1.1, atLeastOne(m_mueff / 10 / N));
  for (const int posi : m_clipped) {
    if (m_excess[posi] > std::sqrt(m_diagC[posi]) * umbral_out) scaleWeights(increm);
  }
}

// m_weights = m_weights * f, element by element, as newmat forms it.
void CMAESBnd::scaleWeights(double f) {
  Real* w = m_weights.Store();
  for (int i = 0; i < m_ndim; ++i) w[i] = w[i] * f;
}

// Same bits as fitness_sel = fitness_raw + m_weights.t() * pow2_m(arxvalid - arx)
// over the first count columns.
//
// With every weight +0.0 and every offspring inside the box with finite
// coordinates, each difference is x - x = +0.0, each term +0.0 * +0.0 and
// their sum +0.0: the penalty added is +0.0, without the products.
void CMAESBnd::addPenalty(const Matrix& arx, int count, const Matrix& arxvalid,
                          const RowVector& fitness_raw, RowVector& fitness_sel) const {
  if (m_offspring_inside && weightsArePositiveZeros()) {
    const Real* raw = fitness_raw.Store();
    Real* sel = fitness_sel.Store();
    for (int k = 0; k < count; ++k) sel[k] = raw[k] + 0.0;
    return;
  }
  kn::addPenalty(m_weights.Store(), m_ndim, arxvalid.Store(), arx.Store(), arx.Ncols(),
                            count, fitness_raw.Store(), fitness_sel.Store());
}
