#include "cmaes_kernels.h"

#include "crmath.h"

namespace cmaes_kernels {

// Row i of A times every column of X at once: the sum for element (i, k)
// still runs over j = 0, 1, ... from the first product, as newmat's does,
// but the inner loop walks rows of X contiguously.
// A matrix times one column: each element a dot product held in a
// register, summed in the same order.
static void multiplyColumn(const double* A, int rows, int inner, const double* X, int ldx,
                           double* __restrict out, int ldo) {
  for (int i = 0; i < rows; ++i) {
    const double* a = A + i * inner;
    double s = a[0] * X[0];
    for (int j = 1; j < inner; ++j) s += a[j] * X[j * ldx];
    out[i * ldo] = s;
  }
}

// out never overlaps A or X (every caller passes a separate array).
void multiply(const double* A, int rows, int inner, const double* X, int ldx, int cols,
              double* __restrict out, int ldo) {
  if (cols == 1) {
    multiplyColumn(A, rows, inner, X, ldx, out, ldo);
    return;
  }
  for (int i = 0; i < rows; ++i) {
    const double* a = A + i * inner;
    double* y = out + i * ldo;
    for (int k = 0; k < cols; ++k) y[k] = a[0] * X[k];
    for (int j = 1; j < inner; ++j) {
      const double f = a[j];
      const double* x = X + j * ldx;
      for (int k = 0; k < cols; ++k) y[k] += f * x[k];
    }
  }
}

void sampleOffspring(const double* xmean, double sigma, const double* BD, int n,
                     const double* arz, int ld, int cols, double* arx) {
  multiply(BD, n, n, arz, ld, cols, arx, ld);
  for (int i = 0; i < n; ++i) {
    double* y = arx + i * ld;
    for (int k = 0; k < cols; ++k) y[k] = xmean[i] + sigma * y[k];
  }
}

void timesDiagonal(const double* B, const double* d, int n, double* out) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) out[i * n + j] = 0.0 + B[i * n + j] * d[j];
}

void scaledSum(double a, const double* x, double b, const double* y, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = a * x[i] + b * y[i];
}

// (rankMu * L) * diag(w) is formed once, as newmat forms it (scaled, then
// 0.0 + the diagonal product); its product with R.t() sums over k from the
// first term; the old C enters each element the way the sum of scaled
// matrices combines it.
void updateCovariance(const CovarianceUpdate& u, double* C) {
  const int n = u.n, mu = u.mu;
  double* lw = u.work;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < mu; ++k) lw[i * mu + k] = 0.0 + (u.rankMu * u.L[i * mu + k]) * u.weights[k];
  const double keep = 1 - u.ccov;
  for (int i = 0; i < n; ++i) {
    const double* li = lw + i * mu;
    for (int j = 0; j < n; ++j) {
      const double* rj = u.R + j * mu;
      double s = li[0] * rj[0];
      for (int k = 1; k < mu; ++k) s += li[k] * rj[k];
      const double cij = C[i * n + j];
      C[i * n + j] = (keep * cij + u.rankOne * (u.pc[i] * u.pc[j] + u.hsigCorrection * cij)) + s;
    }
  }
}

void projectColumns(const double* in, int n, int ldi, int cols, const double* lower,
                    const double* upper, double* out, int ldo) {
  for (int i = 0; i < n; ++i) {
    const double lo = lower[i], up = upper[i];
    const double* x = in + i * ldi;
    double* y = out + i * ldo;
    for (int k = 0; k < cols; ++k) {
      double v = x[k];
      if (lo > v)
        v = lo;
      else if (v > up)
        v = up;
      y[k] = v;
    }
  }
}

void copyColumns(const double* in, int n, int ldi, int cols, double* out, int ldo) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < cols; ++k) out[i * ldo + k] = in[i * ldi + k];
}

// The product sums over the rows i from the first term, as newmat's row
// vector times matrix does; each difference is squared on its own first.
void addPenalty(const double* w, int n, const double* valid, const double* arx, int ld,
                int cols, const double* raw, double* sel) {
  for (int k = 0; k < cols; ++k) {
    const double d0 = valid[k] - arx[k];
    double p = w[0] * (d0 * d0);
    for (int i = 1; i < n; ++i) {
      const double d = valid[i * ld + k] - arx[i * ld + k];
      p += w[i] * (d * d);
    }
    sel[k] = raw[k] + p;
  }
}

// The logarithms (util::log, correctly rounded) summed in index order from
// 0.0 and divided by the count, as util::mean does.
static double meanOfLogs(const double* v, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += crmath::log(v[i]);
  return sum / n;
}

void rescaleBoxWeights(double* w, double* scale, const double* diagC, int n) {
  for (int i = 0; i < n; ++i) w[i] = w[i] * scale[i];
  const double toMean = crmath::exp(0.1 * meanOfLogs(diagC, n));
  for (int i = 0; i < n; ++i) scale[i] = crmath::pow(diagC[i], 0.9) * toMean;
  const double reciprocal = 1.0 / crmath::exp(meanOfLogs(scale, n));
  for (int i = 0; i < n; ++i) scale[i] = scale[i] * reciprocal;
  for (int i = 0; i < n; ++i) w[i] = w[i] / scale[i];
}

void mirrorUpper(double* C, int n) {
  for (int i = 0; i < n; ++i) {
    double* row = C + i * n;
    for (int j = 0; j < i; ++j) row[j] = C[j * n + i];
    row[i] = row[i] + 0.0;
  }
}

}  // namespace cmaes_kernels
