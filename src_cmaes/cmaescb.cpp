#include "cmaescb.h"

#include "cmaes_kernels.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

using namespace NEWMAT;

MyReturnMatrix xintobounds(const ColumnVector& mat, double* lower, double* upper,
                           std::vector<int>* corrected) {
  const int n = mat.Nrows();
  ColumnVector res(n);
  for (int i = 0; i < n; ++i) {
    double v = mat[i];
    if (lower[i] > v) {
      v = lower[i];
      if (corrected) corrected->push_back(i);
    } else if (v > upper[i]) {
      v = upper[i];
      if (corrected) corrected->push_back(i);
    }
    res[i] = v;
  }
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
      m_numapplied(0) {
  m_diagC = 1.0;
  m_scale = 1.0;
  m_weights = 0.0;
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
  try {
    const int N = m_ndim;
    const int lambda = arx.Ncols();
    std::vector<int> v_ti;
    v_ti.reserve(N > 0 ? N : 0);
    ++m_numapplied;

    // Repair: only feasible points are ever evaluated. With matrices of the
    // run's shape, one pass over the stores gives the same bits as
    //   arxvalid.Column(k) = xintobounds(arx.Column(k), ...)  for every k
    // without two column temporaries per offspring; the indices that
    // xintobounds would report are not wanted here (step 8 starts afresh).
    // Other shapes take the column expressions and fail as they did.
    const bool shaped = arx.Nrows() == N && arxvalid.Nrows() == N && arxvalid.Ncols() >= lambda;
    if (!m_isactive) {
      arxvalid = arx;
    } else if (shaped) {
      cmaes_kernels::projectColumns(arx.Store(), N, arx.Ncols(), lambda, m_lbounds, m_ubounds,
                                    arxvalid.Store(), arxvalid.Ncols());
    } else {
      for (int k = 1; k <= lambda; ++k) {
        const ColumnVector col = arx.Column(k);
        arxvalid.Column(k) = xintobounds(col, m_lbounds, m_ubounds, &v_ti);
      }
    }

    // Evaluate every column in order, each from a contiguous copy; all of
    // them are repaired before the first call, so an objective that throws
    // leaves the same matrix behind as before.
    std::vector<double> point(N > 0 ? N : 0);
    if (arxvalid.Nrows() == N && arxvalid.Ncols() >= lambda) {
      const int ld = arxvalid.Ncols();
      const double* valid = arxvalid.Store();
      for (int k = 0; k < lambda; ++k) {
        for (int i = 0; i < N; ++i) point[i] = valid[i * ld + k];
        fitness_raw[k] = eval(point.data(), m_ndim, eval_options);
      }
    } else {
      for (int k = 1; k <= lambda; ++k) {
        const ColumnVector col = arxvalid.Column(k);
        const int rows = std::min(N, col.Nrows());
        for (int i = 0; i < rows; ++i) point[i] = col[i];
        fitness_raw[k - 1] = eval(point.data(), m_ndim, eval_options);
      }
    }

    fitness_sel = fitness_raw;
    if (!m_isactive || !m_cmaes_criterion) return;

    // Spread of the raw fitness, normalised by the mean variance and sigma^2.
    int perc[2] = {25, 75};
    const RowVector r_val = myprctile(fitness_raw, perc, 2);
    double val = (r_val[1] - r_val[0]) / N;
    val = val / mean(m_diagC);
    val = val / pow2(m_sigma);
    if (val == 0) {
      val = min_positive(m_dfithist);
    } else if (m_validfitval == 0) {
      m_dfithist.pop();
      m_validfitval = 1;
    }

    if (m_dfithist.size() == m_dfithist_size) m_dfithist.pop();
    m_dfithist.push(val);

    // Rescale: undo the previous scale, then divide by the new one, whose
    // geometric mean is 1.
    m_weights = DotVectors(m_weights, m_scale);
    const double mean_d = mean(log(m_diagC));
    const ColumnVector powd = pow(m_diagC, 0.9);
    m_scale = std::exp(0.1 * mean_d) * powd;
    m_scale = m_scale / std::exp(mean(log(m_scale)));
    m_weights = DivVectors(m_weights, m_scale);

    v_ti.clear();
    ColumnVector tx = xintobounds(xmean, m_lbounds, m_ubounds, &v_ti);

    if (m_iniphase && !v_ti.empty()) {
      // The history as a row, oldest first. Only the median below reads it
      // and nothing changes the history in between, so it is copied here
      // rather than in every call: the history grows with the run.
      RowVector dfithist(static_cast<int>(m_dfithist.size()));
      copyRow(m_dfithist, dfithist);
      try {
        const double hist_median = median(dfithist);
        m_weights = 2.0002 * hist_median;
        m_weights = DivVectors(m_weights, m_scale);
      } catch (const Exception&) {
        const char* what = Exception::what();
        std::cerr << "Dentro de iniphase : " << (what ? what : "") << std::endl;
      }
      if (m_validfitval != 0 && m_numapplied > 2) m_iniphase = false;
    }

    if (!v_ti.empty()) {
      tx = xmean - tx;  // signed excess over the box
      const double umbral_out = atLeastOne(sqrt(N) / m_mueff) * 3 * m_sigma;
      const double increm = std::pow(1.1, atLeastOne(m_mueff / 10 / N));
      for (const int posi : v_ti) {
        if (tx[posi] > std::sqrt(m_diagC[posi]) * umbral_out) m_weights = m_weights * increm;
      }
    }

    const Matrix dif = arxvalid - arx;
    const RowVector arpenalty = m_weights.t() * pow2_m(dif);
    fitness_sel = fitness_raw + arpenalty;
  } catch (const Exception&) {
    const char* what = Exception::what();
    std::cerr << "Excepci\xF3n recuperada" << std::endl;
    std::cerr << (what ? what : "") << std::endl;
  }
}
