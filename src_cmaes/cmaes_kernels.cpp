#include "cmaes_kernels.h"

#include "crmath.h"

namespace cmaes_kernels {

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

// Row a of A times 8, 4, 2 or 1 columns of X at once, the sums in
// registers for the whole of the inner loop instead of stored and reloaded
// once per term; each sum still runs over j = 0, 1, ... from the first
// product. Written out: GCC keeps named sums in registers, not an array.
static inline void rowTimesEightColumns(const double* a, int inner, const double* X, int ldx,
                                        double* __restrict y) {
  const double a0 = a[0];
  double s0 = a0 * X[0], s1 = a0 * X[1], s2 = a0 * X[2], s3 = a0 * X[3];
  double s4 = a0 * X[4], s5 = a0 * X[5], s6 = a0 * X[6], s7 = a0 * X[7];
  for (int j = 1; j < inner; ++j) {
    const double f = a[j];
    const double* x = X + j * ldx;
    s0 += f * x[0];
    s1 += f * x[1];
    s2 += f * x[2];
    s3 += f * x[3];
    s4 += f * x[4];
    s5 += f * x[5];
    s6 += f * x[6];
    s7 += f * x[7];
  }
  y[0] = s0;
  y[1] = s1;
  y[2] = s2;
  y[3] = s3;
  y[4] = s4;
  y[5] = s5;
  y[6] = s6;
  y[7] = s7;
}

static inline void rowTimesFourColumns(const double* a, int inner, const double* X, int ldx,
                                       double* __restrict y) {
  double s0 = a[0] * X[0], s1 = a[0] * X[1], s2 = a[0] * X[2], s3 = a[0] * X[3];
  for (int j = 1; j < inner; ++j) {
    const double f = a[j];
    const double* x = X + j * ldx;
    s0 += f * x[0];
    s1 += f * x[1];
    s2 += f * x[2];
    s3 += f * x[3];
  }
  y[0] = s0;
  y[1] = s1;
  y[2] = s2;
  y[3] = s3;
}

static inline void rowTimesTwoColumns(const double* a, int inner, const double* X, int ldx,
                                      double* __restrict y) {
  double s0 = a[0] * X[0], s1 = a[0] * X[1];
  for (int j = 1; j < inner; ++j) {
    const double f = a[j];
    const double* x = X + j * ldx;
    s0 += f * x[0];
    s1 += f * x[1];
  }
  y[0] = s0;
  y[1] = s1;
}

static inline void rowTimesColumn(const double* a, int inner, const double* X, int ldx,
                                  double* __restrict y) {
  double s = a[0] * X[0];
  for (int j = 1; j < inner; ++j) s += a[j] * X[j * ldx];
  *y = s;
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
    int k = 0;
    for (; k + 8 <= cols; k += 8) rowTimesEightColumns(a, inner, X + k, ldx, y + k);
    if (k + 4 <= cols) {
      rowTimesFourColumns(a, inner, X + k, ldx, y + k);
      k += 4;
    }
    if (k + 2 <= cols) {
      rowTimesTwoColumns(a, inner, X + k, ldx, y + k);
      k += 2;
    }
    if (k < cols) rowTimesColumn(a, inner, X + k, ldx, y + k);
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
    for (int j = u.upperOnly ? i : 0; j < n; ++j) {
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

void boxScale(double* scale, const double* diagC, int n) {
  const double toMean = crmath::exp(0.1 * meanOfLogs(diagC, n));
  for (int i = 0; i < n; ++i) scale[i] = crmath::pow(diagC[i], 0.9) * toMean;
  const double reciprocal = 1.0 / crmath::exp(meanOfLogs(scale, n));
  for (int i = 0; i < n; ++i) scale[i] = scale[i] * reciprocal;
}

void rescaleBoxWeights(double* w, double* scale, const double* diagC, int n) {
  for (int i = 0; i < n; ++i) w[i] = w[i] * scale[i];
  boxScale(scale, diagC, n);
  for (int i = 0; i < n; ++i) w[i] = w[i] / scale[i];
}

void mirrorUpper(double* C, int n) {
  for (int i = 0; i < n; ++i) {
    double* row = C + i * n;
    for (int j = 0; j < i; ++j) row[j] = C[j * n + i];
    row[i] = row[i] + 0.0;
  }
}

// x * 0.0 is a zero for every finite x and a NaN for an infinity or a NaN,
// and a sum of zeros is a zero while a NaN stays a NaN: the four sums run
// independently, without a branch per element.
bool allFinite(const double* v, int n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += v[i] * 0.0;
    s1 += v[i + 1] * 0.0;
    s2 += v[i + 2] * 0.0;
    s3 += v[i + 3] * 0.0;
  }
  for (; i < n; ++i) s0 += v[i] * 0.0;
  return (s0 + s1) + (s2 + s3) == 0.0;
}

}  // namespace cmaes_kernels
