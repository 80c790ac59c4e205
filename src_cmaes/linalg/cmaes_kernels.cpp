// Loops over the stores that stand in for newmat expressions of the run, with the same bits.
#include "linalg/cmaes_kernels.h"

#include "linalg/product_kernels.h"
#include "linalg/simd_variant.h"
#include "linalg/thread_pool.h"

#include "crmath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cmaes_ls::detail::cmaes_kernels {

// Pairs of doubles for the finiteness scan below.
typedef double Pair __attribute__((vector_size(16)));

static inline Pair load2(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The products run in the version for the processor's vector width
// (product_kernels_*.cpp), all with the same bits.
static const ProductKernels& products() {
  switch (simd::active()) {
    case simd::Variant::Avx512:
      return productKernelsAvx512();
    case simd::Variant::Avx2:
      return productKernelsAvx2();
    case simd::Variant::Sse2:
      break;
  }
  return productKernelsSse2();
}

// Threads take whole rows, and only of products this large.
const long kThreadsFromProducts = 192L * 192 * 8;
const int kRowGrain = 16;

static int partsForProduct(ThreadPool* pool, int rows, long products) {
  return partsFor(pool, products, kThreadsFromProducts, rows, kRowGrain);
}

// out never overlaps A or X (every caller passes a separate array).
void multiply(const double* A, int rows, int inner, const double* X, int ldx, int cols,
              double* out, int ldo, ThreadPool* pool) {
  const ProductKernels& kn = products();
  const int parts = partsForProduct(pool, rows, static_cast<long>(rows) * inner * cols);
  forEachPart(pool, parts, rows, kRowGrain, [&](int r0, int r1, int) {
    kn.multiply(A + static_cast<long>(r0) * inner, r1 - r0, inner, X, ldx, 0, cols,
                out + static_cast<long>(r0) * ldo, ldo);
  });
}

void sampleOffspring(const double* xmean, double sigma, const double* BD, int n,
                     const double* arz, int ld, int cols, double* arx, ThreadPool* pool) {
  multiply(BD, n, n, arz, ld, cols, arx, ld, pool);
  for (int i = 0; i < n; ++i) {
    double* y = arx + i * ld;
    for (int k = 0; k < cols; ++k) y[k] = xmean[i] + sigma * y[k];
  }
}

// The passes over a whole n x n matrix share its rows among the threads
// from this size (below, one thread is quicker than waking the others).
const int kThreadsFromRows = 192;

template <class F>
void forRowBlocks(ThreadPool* pool, int rows, const F& rowsFromTo) {
  const int parts = partsFor(pool, rows, kThreadsFromRows, rows, kRowGrain);
  forEachPart(pool, parts, rows, kRowGrain, rowsFromTo);
}

void timesDiagonal(const double* B, const double* d, int n, double* out, ThreadPool* pool) {
  forRowBlocks(pool, n, [&](int r0, int r1, int) {
    for (int i = r0; i < r1; ++i)
      for (int j = 0; j < n; ++j) out[i * n + j] = 0.0 + B[i * n + j] * d[j];
  });
}

void scaledSum(double a, const double* x, double b, const double* y, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = a * x[i] + b * y[i];
}

// Rows [i0, i1) of part p: for the upper triangle, row i holds n - i
// elements, so the early parts take fewer rows.
static void rowsOfEqualShare(int n, int parts, int p, bool upper, int& i0, int& i1) {
  if (!upper) {
    splitRange(n, parts, p, 1, i0, i1);
    return;
  }
  const double total = 0.5 * n * (n + 1.0);
  auto rowAt = [&](int q) {
    if (q >= parts) return n;
    // The first row whose elements before it reach q / parts of the total.
    const double want = total * q / parts;
    int i = 0;
    double before = 0.0;
    while (i < n && before + (n - i) <= want) before += n - i++;
    return i;
  };
  i0 = rowAt(p);
  i1 = rowAt(p + 1);
}

// (rankMu * L) * diag(w) is formed once, as newmat forms it (scaled, then
// 0.0 + the diagonal product); its product with R.t() sums over k from the
// first term, R transposed first so that the sums of a row of C run side by
// side; the old C enters each element the way the sum of scaled matrices
// combines it.
void updateCovariance(const CovarianceUpdate& u, double* C) {
  const int n = u.n, mu = u.mu;
  double* lw = u.work;
  std::vector<double> own;
  double* rt = u.transposed;
  if (!rt) {
    own.resize(static_cast<size_t>(n) * mu);
    rt = own.data();
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < mu; ++k) lw[i * mu + k] = 0.0 + (u.rankMu * u.L[i * mu + k]) * u.weights[k];
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < mu; ++k) rt[k * n + j] = u.R[j * mu + k];
  const ProductKernels& kn = products();
  const int parts =
      partsForProduct(u.pool, n, static_cast<long>(n) * n * mu / (u.upperOnly ? 2 : 1));
  runParts(u.pool, parts, [&](int p) {
    int i0, i1;
    rowsOfEqualShare(n, parts, p, u.upperOnly, i0, i1);
    kn.covarianceRows(n, mu, 1 - u.ccov, u.rankOne, u.hsigCorrection, u.pc, lw, rt, u.upperOnly,
                      C, i0, i1);
  });
}

bool projectColumns(const double* in, int n, int ldi, int cols, const double* lower,
                    const double* upper, double* out, int ldo) {
  bool inside = true;
  for (int i = 0; i < n; ++i) {
    const double lo = lower[i], up = upper[i];
    const double* x = in + i * ldi;
    double* y = out + i * ldo;
    for (int k = 0; k < cols; ++k) {
      double v = x[k];
      inside &= (lo <= v) & (v <= up);
      if (lo > v)
        v = lo;
      else if (v > up)
        v = up;
      y[k] = v;
    }
  }
  return inside;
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

// Row i writes its own lower part and reads only the upper triangle, which
// no row writes: the rows can go to threads in any order.
void mirrorUpper(double* C, int n, ThreadPool* pool) {
  forRowBlocks(pool, n, [&](int r0, int r1, int) {
    for (int i = r0; i < r1; ++i) {
      double* row = C + i * n;
      for (int j = 0; j < i; ++j) row[j] = C[j * n + i];
      row[i] = row[i] + 0.0;
    }
  });
}

// x - x is +0.0 for every finite x and a NaN for an infinity or a NaN, so
// it equals 0.0 exactly for the finite values. The comparisons run on pairs
// and only their masks are combined, so no chain of floating-point sums
// holds the loop up.
typedef long long PairMask __attribute__((vector_size(16)));

static bool allFiniteOnOneThread(const double* v, int n) {
  const Pair zero = {0.0, 0.0};
  PairMask ok0 = {-1, -1}, ok1 = {-1, -1};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Pair x0 = load2(v + i), x1 = load2(v + i + 2);
    ok0 &= (x0 - x0) == zero;
    ok1 &= (x1 - x1) == zero;
  }
  ok0 &= ok1;
  bool finite = ok0[0] != 0 && ok0[1] != 0;
  for (; i < n; ++i) finite = finite && (v[i] - v[i] == 0.0);
  return finite;
}

// A large matrix's values are checked a share per thread.
bool allFinite(const double* v, int n, ThreadPool* pool) {
  const int kGrain = 4096;
  const long from = static_cast<long>(kThreadsFromRows) * kThreadsFromRows;
  const int parts = partsFor(pool, n, from, n, kGrain);
  return allParts(pool, parts, n, kGrain,
                  [&](int begin, int end) { return allFiniteOnOneThread(v + begin, end - begin); });
}

}  // namespace cmaes_ls::detail::cmaes_kernels
