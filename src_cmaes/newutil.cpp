// Vector and statistics helpers over newmat values, and the two numerical safeguards.
#include "newutil.h"

#include "search/notices.h"

#include "crmath.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

using namespace NEWMAT;

namespace cmaes_ls::util {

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

bool less_nanlast(double a, double b) { return orderedNanLast(a, b); }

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

double log(int x) { return crmath::log(static_cast<double>(x)); }

double log_double(double x) { return crmath::log(x); }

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

// The largest singular value. For a column newmat's SVD comes down to its
// first Householder step: the sum of squares accumulated in long double
// from the first row (RectMatrixRowCol::SumSquare), rounded to double, and
// its square root; below DBL_MIN / DBL_EPSILON the step is skipped and the
// value is 0. A column is done that way here; a non-finite sum, like any
// other matrix, goes to the SVD itself.
double norm(const MyMatrix& mat) {
  if (mat.Ncols() == 1 && mat.Nrows() >= 1) {
    const Real* x = mat.Store();
    long double sum = 0.0L;
    for (int i = 0; i < mat.Nrows(); ++i) {
      const long double xi = x[i];
      sum += xi * xi;
    }
    const double s = static_cast<double>(sum);
    if (std::isfinite(s)) return s < DBL_MIN / DBL_EPSILON ? 0.0 : std::sqrt(s);
  }
  DiagonalMatrix sv;
  SVD(mat, sv);
  return sv.Maximum();
}

// The same values as result.Column(i + 1) = m.Column(cols[i]) for every i,
// as plain element copies. A request those expressions would refuse (sizes
// that differ, a column number out of range) fails with newmat's error
// before anything is copied.
void getColumns(Matrix& m, int* cols, int num, Matrix& result) {
  const int rows = m.Nrows(), from = m.Ncols(), to = result.Ncols();
  if (result.Nrows() != rows || num > to) Throw(IncompatibleDimensionsException(m, result));
  for (int i = 0; i < num; ++i)
    if (cols[i] < 1 || cols[i] > from) Throw(IndexException(1, cols[i], m));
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

void percentilesNanLast(const double* v, int n, const int* perc, int nperc, double* out) {
  std::vector<int> scratch;
  percentilesNanLast(v, n, perc, nperc, out, scratch);
}

void percentilesNanLast(const double* v, int n, const int* perc, int nperc, double* out,
                        std::vector<int>& arindex) {
  arindex.resize(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) arindex[i] = i;
  // The total order keeps the sort in bounds even if a NaN slips in.
  std::sort(arindex.begin(), arindex.end(),
            [v](int i, int j) { return orderedNanLast(v[i], v[j]); });
  for (int k = 0; k < nperc; ++k) {
    const int p = perc[k];
    if (p <= (0.5 / n) * 100.0) {
      out[k] = v[arindex[0]];
    } else if (p >= ((n - 0.5) / n) * 100.0) {
      out[k] = v[arindex[n - 1]];
    } else {
      out[k] = v[arindex[n * p / 100]];
    }
  }
}

MyReturnMatrix myprctile(RowVector& inar, int* perc, int nperc) {
  RowVector res(nperc);
  percentilesNanLast(inar.Store(), inar.Ncols(), perc, nperc, res.Store());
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
  for (int i = 0; i < n; ++i) res[i] = crmath::pow(mat[i], exp);
  res.Release();
  return res.ForReturn();
}

// ---------------------------------------------------------------------------
// Safeguards

// Smallest and largest the way newmat's Minimum and Maximum find them: from
// the first value, replaced by each later one that is smaller (larger), so
// a NaN counts only in the first place.
static double minimumOf(const Real* v, int n) {
  double m = v[0];
  for (int i = 1; i < n; ++i)
    if (v[i] < m) m = v[i];
  return m;
}

static double maximumOf(const Real* v, int n) {
  double m = v[0];
  for (int i = 1; i < n; ++i)
    if (v[i] > m) m = v[i];
  return m;
}

// C = C + tmp * eye(N), as newmat forms it: C(i, j) + tmp * 0.0 off the
// diagonal, C(i, i) + tmp * 1.0 on it. For the run's N x N C it is done
// element by element, without newmat (see detail/newmat_lock.h); any other
// C goes to newmat, whose dimension error it raises.
static void addToDiagonal(Matrix& C, double tmp, int N) {
  if (C.Nrows() != N || C.Ncols() != N) {
    C = C + tmp * eye(N);
    return;
  }
  Real* c = C.Store();
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) c[i * N + j] = c[i * N + j] + (i == j ? 1.0 : 0.0) * tmp;
}

// The corrections of checkDiag on the N >= 1 eigenvalues D.
static void correctEigenvalues(Matrix& C, Real* D, int N) {
  // Rounding can leave tiny negative eigenvalues; their roots would be NaN.
  for (int i = 0; i < N; ++i)
    if (D[i] <= 0) D[i] = 0;

  double min_d = minimumOf(D, N);
  double max_d = maximumOf(D, N);

  if (min_d == 0) {
    const double tmp = max_d / 1e14;
    addToDiagonal(C, tmp, N);
    for (int i = 0; i < N; ++i) D[i] = D[i] + tmp;
    max_d = maximumOf(D, N);
    min_d = minimumOf(D, N);
  }

  if (max_d > min_d * 1e14) {
    cmaes_ls::detail::notice("CMAESC: condition of C at upper limit");
    const double tmp = max_d / 1e14 - min_d;
    addToDiagonal(C, tmp, N);
    for (int i = 0; i < N; ++i) D[i] = D[i] + tmp;
  }
}

// In place for the N x N C of the run. Any other shape goes through a copy
// of the eigenvalues, so that newmat's error from C + tmp * eye(N) (or, with
// no eigenvalue at all, from Minimum) leaves Diag as it was.
void checkDiag(Matrix& C, DiagonalMatrix& Diag) {
  const int N = Diag.Nrows();
  if (N >= 1 && C.Nrows() == N && C.Ncols() == N) {
    correctEigenvalues(C, Diag.Store(), N);
    return;
  }
  ColumnVector D(N);
  copyColumn(Diag, D);
  if (N < 1) D.Minimum();
  correctEigenvalues(C, D.Store(), N);
  copyFromColumn(D, Diag);
}

void checkAxis(ColumnVector& xmean, double ccov, double cs, double damps, int countiter,
               double& sigma, Matrix& C, Matrix& BD) {
  std::vector<double> diag;
  checkAxis(xmean, ccov, cs, damps, countiter, sigma, C, BD, diag);
}

// The diagonal is copied first: C may grow below, and every test reads the
// diagonal it had on entry.
void checkAxis(ColumnVector& xmean, double ccov, double cs, double damps, int countiter,
               double& sigma, Matrix& C, Matrix& BD, std::vector<double>& D) {
  const int N = xmean.Nrows();
  D.resize(N);
  for (int i = 0; i < N; ++i) D[i] = C[i][i];

  // A coordinate whose step no longer changes the mean.
  bool too_low = false;
  const double fac = 0.2 * sigma;
  for (int i = 0; i < N; ++i) {
    const double moved = xmean[i] + D[i] * fac;
    if (moved == xmean[i]) {
      // C += add, element by element as newmat adds it.
      const double add = ccov * D[i];
      Real* c = C.Store();
      for (int k = 0; k < C.Storage(); ++k) c[k] = c[k] + add;
      too_low = true;
    }
  }
  if (too_low) sigma = crmath::exp(cs / damps + 0.05) * sigma;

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
    cmaes_ls::detail::notice("CMAESC: an axis standard deviation " +
                             cmaes_ls::detail::asCoutPrints(sd) + " has no effect");
    sigma = crmath::exp(cs / damps + 0.2) * sigma;
  }
}

}  // namespace cmaes_ls::util
