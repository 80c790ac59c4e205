#include "newutil.h"

#include "cmaes_kernels.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

using namespace NEWMAT;

// Row source of the ranking comparator; not owned.
static Matrix* mat_sort = nullptr;

// Sum in index order from 0.0, divided by the count; 0.0 when empty.
static double meanOf(const Real* v, int n) {
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += v[i];
  return sum / n;
}

double mean(const ColumnVector& mat) { return meanOf(mat.Store(), mat.Nrows()); }

double mean_diag(const DiagonalMatrix& mat) { return meanOf(mat.Store(), mat.Nrows()); }

// The middle of the values as stored; callers sort first if they want the
// statistical median.
static double middleOf(const Real* v, int n) {
  if (n % 2 == 1) return v[n / 2];
  return (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double median(const ColumnVector& mat) { return middleOf(mat.Store(), mat.Nrows()); }

double median(const RowVector& mat) { return middleOf(mat.Store(), mat.Ncols()); }

void set_sort_matrix(Matrix* mat) { mat_sort = mat; }

bool sort_index_matrix(int i, int j) {
  const Real* row = (*mat_sort)[0];
  return row[i - 1] < row[j - 1];
}

bool less_nanlast(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

bool sort_index_matrix_nanlast(int i, int j) {
  const Real* row = (*mat_sort)[0];
  return less_nanlast(row[i - 1], row[j - 1]);
}

double pow2(double x) { return x * x; }

double pow2_double(double x) { return pow2(x); }

void copyColumn(DiagonalMatrix diag, ColumnVector& row) {
  const int n = diag.Nrows();
  for (int i = 0; i < n; ++i) row[i] = diag[i];
}

void copyFromColumn(ColumnVector& row, DiagonalMatrix& diag) {
  const int n = row.Nrows();
  for (int i = 0; i < n; ++i) diag[i] = row[i];
}

void range(int min, int max, int* Rang) {
  for (int v = min; v <= max; ++v) Rang[v - min] = v;
}

double min(ColumnVector& mat) { return mat.Minimum(); }

double max(ColumnVector& mat) { return mat.Maximum(); }

double sqrt(int x) { return std::sqrt(static_cast<double>(x)); }

double sqrt_double(double x) { return std::sqrt(x); }

double log(int x) { return std::log(static_cast<double>(x)); }

double log_double(double x) { return std::log(x); }

// The queue is a copy, so draining it leaves the caller's history alone.
void copyRow(std::queue<double> num, RowVector& row) {
  int i = 0;
  while (!num.empty()) {
    row[i++] = num.front();
    num.pop();
  }
}

MyReturnMatrix pow2(RowVector& weights) {
  const int n = weights.Ncols();
  ColumnVector res(n);
  for (int i = 0; i < n; ++i) res[i] = pow2(weights[i]);
  res.Release();
  return res.ForReturn();
}

MyReturnMatrix pow2(ColumnVector& weights) {
  const int n = weights.Nrows();
  ColumnVector res(n);
  for (int i = 0; i < n; ++i) res[i] = pow2(weights[i]);
  res.Release();
  return res.ForReturn();
}

MyReturnMatrix DivVectors(ColumnVector& A, const ColumnVector& B) {
  const int n = A.Nrows();
  ColumnVector res(n);
  for (int i = 0; i < n; ++i) res[i] = A[i] / B[i];
  res.Release();
  return res.ForReturn();
}

MyReturnMatrix DotVectors(ColumnVector& A, const ColumnVector& B) {
  const int n = A.Nrows();
  ColumnVector res(n);
  for (int i = 0; i < n; ++i) res[i] = A[i] * B[i];
  res.Release();
  return res.ForReturn();
}

MyReturnMatrix eye(int N) {
  Matrix res(N, N);
  res << IdentityMatrix(N);
  res.Release();
  return res.ForReturn();
}

double norm(const MyMatrix& mat) {
  DiagonalMatrix sv;
  SVD(mat, sv);
  return sv.Maximum();
}

// Plain element copies: the same values as result.Column(i + 1) =
// m.Column(cols[i]), without two column objects per column. A request the
// column expressions would refuse (sizes that differ, a column number out of
// range) takes them, so it fails with newmat's error after the same copies.
void getColumns(Matrix& m, int* cols, int num, Matrix& result) {
  const int rows = m.Nrows(), from = m.Ncols(), to = result.Ncols();
  bool plain = result.Nrows() == rows && num <= to;
  for (int i = 0; plain && i < num; ++i) plain = cols[i] >= 1 && cols[i] <= from;
  if (!plain) {
    for (int i = 0; i < num; ++i) result.Column(i + 1) = m.Column(cols[i]);
    return;
  }
  const Real* src = m.Store();
  Real* dst = result.Store();
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < num; ++i) dst[r * to + i] = src[r * from + cols[i] - 1];
}

double min_positive(std::queue<double> num) {
  double result = -1.0;
  bool init = true;
  while (!num.empty()) {
    const double val = num.front();
    num.pop();
    if (val > 0 && (val < result || init)) {
      result = val;
      init = false;
    }
  }
  if (init) throw std::string("Error, min_positive no encontr\xF3 valor != 0");
  return result;
}

// Percentiles without interpolation: each result is one of the values.
MyReturnMatrix myprctile(RowVector& inar, int* perc, int nperc) {
  const int N = inar.Ncols();
  std::vector<int> arindex(N > 0 ? N : 0);
  range(1, N, arindex.data());
  mat_sort = &inar;
  // The total order keeps the sort in bounds even if a NaN slips in.
  std::sort(arindex.begin(), arindex.end(), sort_index_matrix_nanlast);

  RowVector res(nperc);
  for (int k = 0; k < nperc; ++k) {
    const int p = perc[k];
    if (p <= (0.5 / N) * 100.0) {
      res[k] = inar[arindex[0] - 1];
    } else if (p >= ((N - 0.5) / N) * 100.0) {
      res[k] = inar[arindex[N - 1] - 1];
    } else {
      const int pos = N * p / 100;
      res[k] = inar[arindex[pos] - 1];
    }
  }
  res.Release();
  return res.ForReturn();
}

// Applies f to every stored element (rows one after the other) and loads
// the results into a new matrix of the same shape.
static MyReturnMatrix mapElements(const MyMatrix& mat, double (*f)(double)) {
  const int n = mat.Storage();
  const Real* src = mat.Store();
  std::vector<double> buf(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) buf[i] = f(src[i]);
  Matrix res(mat.Nrows(), mat.Ncols());
  if (n > 0) res << buf.data();
  res.Release();
  return res.ForReturn();
}

MyReturnMatrix pow2_m(const MyMatrix& mat) { return mapElements(mat, pow2_double); }

MyReturnMatrix log(const MyMatrix& mat) { return mapElements(mat, log_double); }

MyReturnMatrix sqrt(const MyMatrix& mat) { return mapElements(mat, sqrt_double); }

MyReturnMatrix pow(const ColumnVector& mat, double exp) {
  const int n = mat.Nrows();
  ColumnVector res(n);
  for (int i = 0; i < n; ++i) res[i] = std::pow(mat[i], exp);
  res.Release();
  return res.ForReturn();
}

// ---------------------------------------------------------------------------
// Safeguards

void checkDiag(Matrix& C, DiagonalMatrix& Diag) {
  const int N = Diag.Nrows();
  ColumnVector D(N);
  copyColumn(Diag, D);

  // Rounding can leave tiny negative eigenvalues; their roots would be NaN.
  for (int i = 0; i < N; ++i)
    if (D[i] <= 0) D[i] = 0;

  double min_d = min(D);
  double max_d = max(D);

  if (min_d == 0) {
    const double tmp = max_d / 1e14;
    C = C + tmp * eye(N);
    for (int i = 0; i < N; ++i) D[i] = D[i] + tmp;
    max_d = max(D);
    min_d = min(D);
  }

  if (max_d > min_d * 1e14) {
    std::cout << "CMAESC: condition of C at upper limit" << std::endl;
    const double tmp = max_d / 1e14 - min_d;
    C = C + tmp * eye(N);
    for (int i = 0; i < N; ++i) D[i] = D[i] + tmp;
  }

  copyFromColumn(D, Diag);
}

void checkAxis(ColumnVector& xmean, double ccov, double cs, double damps, int countiter,
               double& sigma, Matrix& C, Matrix& BD) {
  const int N = xmean.Nrows();
  ColumnVector D(N);
  for (int i = 0; i < N; ++i) D[i] = C[i][i];

  // A coordinate whose step no longer changes the mean.
  bool too_low = false;
  const double fac = 0.2 * sigma;
  for (int i = 0; i < N; ++i) {
    const double moved = xmean[i] + D[i] * fac;
    if (moved == xmean[i]) {
      const double add = ccov * D[i];
      C += add;
      too_low = true;
    }
  }
  if (too_low) sigma = std::exp(cs / damps + 0.05) * sigma;

  // One principal axis per iteration, in turn.
  const int posi = (countiter % N) + 1;
  bool axis_too_low = true;
  const double afac = 0.1 * sigma;
  for (int i = 0; i < N; ++i) {
    const double moved = xmean[i] + BD[i][posi - 1] * afac;
    if (moved != xmean[i]) {
      axis_too_low = false;
      break;
    }
  }
  if (axis_too_low) {
    const double sd = sigma * D[countiter % N];
    std::cout << "CMAESC: an axis standard deviation " << sd << " has no effect" << std::endl;
    sigma = std::exp(cs / damps + 0.2) * sigma;
  }
}

// ---------------------------------------------------------------------------
// Kernels of the run (see cmaes_kernels.h)

namespace cmaes_kernels {

// Row i of BD times every column of arz at once: the sum for element (i, k)
// still runs over j = 0, 1, ... from the first product, as newmat's does,
// but the inner loop walks rows of arz contiguously.
void sampleOffspring(const double* xmean, double sigma, const double* BD, int n,
                     const double* arz, int ld, int cols, double* arx) {
  for (int i = 0; i < n; ++i) {
    const double* bd = BD + i * n;
    double* y = arx + i * ld;
    for (int k = 0; k < cols; ++k) y[k] = bd[0] * arz[k];
    for (int j = 1; j < n; ++j) {
      const double b = bd[j];
      const double* z = arz + j * ld;
      for (int k = 0; k < cols; ++k) y[k] += b * z[k];
    }
    for (int k = 0; k < cols; ++k) y[k] = xmean[i] + sigma * y[k];
  }
}

void timesDiagonal(const double* B, const double* d, int n, double* out) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) out[i * n + j] = 0.0 + B[i * n + j] * d[j];
}

// Row by row like sampleOffspring: element (i, k) sums over j = 0, 1, ...
void multiply(const double* A, int rows, int inner, const double* X, int cols, double* out) {
  for (int i = 0; i < rows; ++i) {
    const double* a = A + i * inner;
    double* y = out + i * cols;
    for (int k = 0; k < cols; ++k) y[k] = a[0] * X[k];
    for (int j = 1; j < inner; ++j) {
      const double f = a[j];
      const double* x = X + j * cols;
      for (int k = 0; k < cols; ++k) y[k] += f * x[k];
    }
  }
}

void scaledSum(double a, const double* x, double b, const double* y, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = a * x[i] + b * y[i];
}

// (c * L) * diag(w) is formed once, as newmat forms it (scaled, then 0.0 +
// the diagonal product); its product with R.t() sums over k from the first
// term; the old C enters each element the way the sum of scaled matrices
// combines it.
void updateCovariance(double* C, int n, double ccov, double a, double b, double c,
                      const double* pc, const double* L, const double* R, const double* w,
                      int mu, double* work) {
  double* lw = work;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < mu; ++k) lw[i * mu + k] = 0.0 + (c * L[i * mu + k]) * w[k];
  const double keep = 1 - ccov;
  for (int i = 0; i < n; ++i) {
    const double* li = lw + i * mu;
    for (int j = 0; j < n; ++j) {
      const double* rj = R + j * mu;
      double s = li[0] * rj[0];
      for (int k = 1; k < mu; ++k) s += li[k] * rj[k];
      const double cij = C[i * n + j];
      C[i * n + j] = (keep * cij + a * (pc[i] * pc[j] + b * cij)) + s;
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

}  // namespace cmaes_kernels
