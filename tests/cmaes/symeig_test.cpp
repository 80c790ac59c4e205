// The library's own symmetric eigensolver against newmat's EigenValues:
// on every matrix below both must give the same eigenvalues and the same
// eigenvectors to the bit, or the same exception.
#include "linalg/aligned_buffer.h"
#include "linalg/simd_variant.h"
#include "linalg/symeig.h"
#include "linalg/symeig_kernels.h"
#include "linalg/thread_pool.h"

#include <gtest/gtest.h>

#include <newmat/newmatap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

namespace {

using NEWMAT::DiagonalMatrix;
using NEWMAT::Matrix;
using NEWMAT::SymmetricMatrix;

// Row-major n x n values, symmetric by construction of each kind.
using Dense = std::vector<double>;

SymmetricMatrix toSymmetric(const Dense& a, int n) {
  SymmetricMatrix S(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) S(i + 1, j + 1) = a[i * n + j];
  return S;
}

std::string bitsOf(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(u));
  return buf;
}

// What a decomposition gave: the bits of D and V, or the exception text.
struct Outcome {
  bool threw = false;
  std::string what;
  std::vector<double> values, vectors;
};

Outcome byNewmat(const SymmetricMatrix& S) {
  Outcome o;
  DiagonalMatrix D;
  Matrix V;
  try {
    NEWMAT::EigenValues(S, D, V);
  } catch (const NEWMAT::Exception&) {
    o.threw = true;
    o.what = NEWMAT::Exception::what() ? NEWMAT::Exception::what() : "";
    return o;
  }
  o.values.assign(D.Store(), D.Store() + D.Nrows());
  o.vectors.assign(V.Store(), V.Store() + V.Storage());
  return o;
}

Outcome byOwn(const SymmetricMatrix& S, symeig::SymmetricEigen& solver) {
  Outcome o;
  DiagonalMatrix D;
  Matrix V;
  try {
    symeig::eigenValues(S, D, V, solver);
  } catch (const NEWMAT::Exception&) {
    o.threw = true;
    o.what = NEWMAT::Exception::what() ? NEWMAT::Exception::what() : "";
    return o;
  }
  o.values.assign(D.Store(), D.Store() + D.Nrows());
  o.vectors.assign(V.Store(), V.Store() + V.Storage());
  return o;
}

// Index of the first element whose bits differ, or -1.
long firstDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return static_cast<long>(i);
  return -1;
}


void expectSameOutcome(const Dense& a, int n, const std::string& label,
                       symeig::SymmetricEigen& solver) {
  const SymmetricMatrix S = toSymmetric(a, n);
  const Outcome want = byNewmat(S);
  const Outcome got = byOwn(S, solver);
  ASSERT_EQ(want.threw, got.threw) << label;
  if (want.threw) {
    EXPECT_EQ(want.what, got.what) << label;
    return;
  }
  const long dv = firstDifference(want.values, got.values);
  EXPECT_EQ(dv, -1) << label << ": eigenvalue " << dv << " newmat "
                    << (dv >= 0 && dv < (long)want.values.size() ? bitsOf(want.values[dv]) : "")
                    << " own "
                    << (dv >= 0 && dv < (long)got.values.size() ? bitsOf(got.values[dv]) : "");
  const long dz = firstDifference(want.vectors, got.vectors);
  EXPECT_EQ(dz, -1) << label << ": eigenvector element " << dz;

  // Where every value is finite the solver's own arithmetic must have
  // given these bits, not the hand-over to newmat.
  bool finite = true;
  for (const double v : want.values) finite = finite && std::isfinite(v);
  for (const double v : want.vectors) finite = finite && std::isfinite(v);
  if (!finite) return;
  solver.resize(n);
  std::vector<double> values(n), vectors(static_cast<size_t>(n) * n);
  ASSERT_TRUE(solver.decompose(a.data(), values.data(), vectors.data())) << label;
  EXPECT_EQ(firstDifference(want.values, values), -1) << label;
  EXPECT_EQ(firstDifference(want.vectors, vectors), -1) << label;
}

// ---------------------------------------------------------------------------
// Kinds of matrices

struct Maker {
  std::mt19937_64 rng;
  explicit Maker(unsigned seed) : rng(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  double gauss() { return std::normal_distribution<double>(0.0, 1.0)(rng); }

  Dense randomSymmetric(int n, double scale) {
    Dense a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) a[i * n + j] = a[j * n + i] = scale * uniform(-1.0, 1.0);
    return a;
  }

  // Mostly zeros of either sign among small integers: exact cancellations
  // and signed-zero products.
  Dense sparseIntegers(int n) {
    Dense a(static_cast<size_t>(n) * n);
    const double choices[] = {0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 2.0};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        a[i * n + j] = a[j * n + i] = choices[std::uniform_int_distribution<int>(0, 6)(rng)];
    return a;
  }

  // Q diag(lambda) Q^T with Q a product of two Householder reflections.
  Dense withSpectrum(const std::vector<double>& lambda) {
    const int n = static_cast<int>(lambda.size());
    Dense q(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) q[i * n + i] = 1.0;
    for (int r = 0; r < 2; ++r) {
      std::vector<double> v(n);
      double vv = 0.0;
      for (double& x : v) {
        x = gauss();
        vv += x * x;
      }
      Dense h(static_cast<size_t>(n) * n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) h[i * n + j] = (i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j] / vv;
      Dense p(static_cast<size_t>(n) * n, 0.0);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
          for (int j = 0; j < n; ++j) p[i * n + j] += q[i * n + k] * h[k * n + j];
      q = p;
    }
    Dense a(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += q[i * n + k] * lambda[k] * q[j * n + k];
        a[i * n + j] = a[j * n + i] = s;
      }
    return a;
  }

  // X X^T / cols for an n x cols X with rows scaled over many magnitudes,
  // like a covariance matrix late in a search.
  Dense covariance(int n, int cols, double spread) {
    Dense x(static_cast<size_t>(n) * cols);
    for (int i = 0; i < n; ++i) {
      const double s = std::pow(10.0, spread * uniform(-1.0, 1.0));
      for (int k = 0; k < cols; ++k) x[i * cols + k] = s * gauss();
    }
    Dense a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0.0;
        for (int k = 0; k < cols; ++k) s += x[i * cols + k] * x[j * cols + k];
        a[i * n + j] = a[j * n + i] = s / cols;
      }
    return a;
  }
};

Dense identity(int n) {
  Dense a(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) a[i * n + i] = 1.0;
  return a;
}

Dense diagonal(const std::vector<double>& d) {
  const int n = static_cast<int>(d.size());
  Dense a(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) a[i * n + i] = d[i];
  return a;
}

Dense filled(int n, double v) { return Dense(static_cast<size_t>(n) * n, v); }

Dense rankOne(const std::vector<double>& v) {
  const int n = static_cast<int>(v.size());
  Dense a(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i * n + j] = v[i] * v[j];
  return a;
}

// Tridiagonal with 2 on the diagonal and -1 beside it, or Wilkinson's
// |i - centre| diagonal with ones beside it (nearly equal eigenvalue pairs).
Dense tridiagonal(int n, bool wilkinson) {
  Dense a(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    a[i * n + i] = wilkinson ? std::fabs(i - (n - 1) / 2.0) : 2.0;
    if (i + 1 < n) a[i * n + i + 1] = a[(i + 1) * n + i] = wilkinson ? 1.0 : -1.0;
  }
  return a;
}

const int kSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 20, 25, 31, 32, 40, 50, 64};
const int kLargeSizes[] = {100, 128, 150, 200};

TEST(SymmetricEigen, RandomMatricesOfEverySizeMatchNewmatBitForBit) {
  Maker mk(1);
  symeig::SymmetricEigen solver;
  for (const int n : kSizes)
    for (const double scale : {1.0, 1e-3, 1e6})
      expectSameOutcome(mk.randomSymmetric(n, scale), n,
                        "random n=" + std::to_string(n) + " scale=" + std::to_string(scale),
                        solver);
  for (const int n : kLargeSizes)
    expectSameOutcome(mk.randomSymmetric(n, 1.0), n, "random n=" + std::to_string(n), solver);
}

TEST(SymmetricEigen, CovarianceLikeMatricesMatchNewmatBitForBit) {
  Maker mk(2);
  symeig::SymmetricEigen solver;
  for (const int n : kSizes)
    for (const double spread : {0.0, 2.0, 6.0})
      expectSameOutcome(mk.covariance(n, n + 3, spread), n,
                        "covariance n=" + std::to_string(n) + " spread=" + std::to_string(spread),
                        solver);
  for (const int n : kLargeSizes)
    expectSameOutcome(mk.covariance(n, n / 2, 3.0), n, "covariance n=" + std::to_string(n),
                      solver);
}

TEST(SymmetricEigen, StructuredMatricesMatchNewmatBitForBit) {
  Maker mk(3);
  symeig::SymmetricEigen solver;
  for (const int n : {1, 2, 3, 5, 10, 33, 100, 200}) {
    const std::string sz = " n=" + std::to_string(n);
    std::vector<double> distinct(n), repeated(n), signs(n), ones(n, 1.0), v(n);
    for (int i = 0; i < n; ++i) {
      distinct[i] = mk.uniform(-5.0, 5.0);
      repeated[i] = static_cast<double>(i % 3);
      signs[i] = (i % 2 == 0) ? -1.0 - i : 1.0 + i;
      v[i] = mk.gauss();
    }
    std::vector<double> nearSingular = distinct;
    for (double& x : nearSingular) x = std::fabs(x);
    nearSingular[0] = 1e-17;
    if (n > 1) nearSingular[n - 1] = 0.0;

    const std::vector<std::pair<std::string, Dense>> cases = {
        {"identity", identity(n)},
        {"zero", filled(n, 0.0)},
        {"negative zero", filled(n, -0.0)},
        {"all ones", filled(n, 1.0)},
        {"diagonal distinct", diagonal(distinct)},
        {"diagonal repeated", diagonal(repeated)},
        {"rank one", rankOne(v)},
        {"rank one of ones", rankOne(ones)},
        {"nearly singular", mk.withSpectrum(nearSingular)},
        {"indefinite", mk.withSpectrum(signs)},
        {"repeated eigenvalues", mk.withSpectrum(repeated)},
        {"one eigenvalue", mk.withSpectrum(ones)},
        {"second differences", tridiagonal(n, false)},
        {"wilkinson", tridiagonal(n, true)},
        {"sparse integers", mk.sparseIntegers(n)},
        {"sparse integers again", mk.sparseIntegers(n)},
        {"tiny scale", mk.randomSymmetric(n, 1e-300)},
        {"huge scale", mk.randomSymmetric(n, 1e150)},
    };
    for (const auto& c : cases) expectSameOutcome(c.second, n, c.first + sz, solver);
  }
}

TEST(SymmetricEigen, NonFiniteEntriesGiveNewmatsOutcome) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Maker mk(4);
  symeig::SymmetricEigen solver;
  for (const int n : {1, 2, 4, 9}) {
    for (const double bad : {nan, inf, -inf, 1e308}) {
      for (const int at : {0, n - 1}) {
        Dense a = mk.randomSymmetric(n, 1.0);
        a[at * n + 0] = a[0 * n + at] = bad;
        expectSameOutcome(a, n, "entry " + std::to_string(at) + " = " + std::to_string(bad) +
                                    " n=" + std::to_string(n),
                          solver);
      }
    }
  }
}

// Every vector width the processor has, forced in turn, on sizes that
// span several accumulation panels, rotation strips and groups of sweeps,
// with ragged ends for each width. Widths the processor lacks are named
// and skipped.
TEST(SymmetricEigen, EveryVectorWidthGivesNewmatsBits) {
  const simd::Variant before = simd::active();
  for (const simd::Variant v : {simd::Variant::Sse2, simd::Variant::Avx2, simd::Variant::Avx512}) {
    if (!simd::use(v)) {
      std::printf("this processor has no %s; that width is not tested here\n", simd::name(v));
      continue;
    }
    Maker mk(6);
    symeig::SymmetricEigen solver;
    for (const int n : {7, 33, 65, 97, 130, 257, 301}) {
      const std::string at = std::string(" n=") + std::to_string(n) + " " + simd::name(v);
      std::vector<double> repeated(n);
      for (int i = 0; i < n; ++i) repeated[i] = static_cast<double>(i % 4);
      expectSameOutcome(mk.randomSymmetric(n, 1.0), n, "random" + at, solver);
      expectSameOutcome(mk.covariance(n, n / 3 + 1, 3.0), n, "covariance" + at, solver);
      expectSameOutcome(mk.withSpectrum(repeated), n, "repeated eigenvalues" + at, solver);
      expectSameOutcome(mk.sparseIntegers(n), n, "sparse integers" + at, solver);
    }
  }
  simd::use(before);
}

// Threads share the loops from about 200 columns on: with 1, 2, 3 and 8
// the results are newmat's bits all the same.
TEST(SymmetricEigen, EveryThreadCountGivesNewmatsBits) {
  for (const int threads : {1, 2, 3, 8}) {
    ThreadPool pool(threads);
    Maker mk(7);
    symeig::SymmetricEigen solver;
    solver.setPool(&pool);
    for (const int n : {150, 200, 263, 320}) {
      const std::string at = " n=" + std::to_string(n) + " threads=" + std::to_string(threads);
      expectSameOutcome(mk.randomSymmetric(n, 1.0), n, "random" + at, solver);
      expectSameOutcome(mk.covariance(n, n / 4, 3.0), n, "covariance" + at, solver);
    }
  }
}

// Rows 3, 8, 13, ... zero left of the subdiagonal: the reduction skips
// those steps and the step after each forms its product on its own.
Dense withSkippedSteps(Dense a, int n) {
  for (int i = 3; i < n; i += 5)
    for (int j = 0; j + 1 < i; ++j) a[i * n + j] = a[j * n + i] = 0.0;
  return a;
}

// The reduction on the lower triangle alone (used by one thread on large
// blocks) brought down to small sizes: from the first step on, or from
// the middle, where the steps after it mirror the block back onto both
// triangles; with a pool the first steps share the whole matrix, the middle
// ones run on one triangle and the last on both again. Every vector width,
// sizes with ragged row blocks for each, zero rows that skip steps.
TEST(SymmetricEigen, ReductionOnOneTriangleGivesNewmatsBits) {
  struct Case {
    int from, threads;
    std::vector<int> sizes;
  };
  const Case cases[] = {{1, 1, {1, 2, 3, 5, 8, 9, 16, 17, 31, 33, 47, 64, 100}},
                        {40, 1, {41, 57, 100, 130}},
                        {60, 3, {150, 263}}};
  const simd::Variant before = simd::active();
  for (const simd::Variant v : {simd::Variant::Sse2, simd::Variant::Avx2, simd::Variant::Avx512}) {
    if (!simd::use(v)) {
      std::printf("this processor has no %s; that width is not tested here\n", simd::name(v));
      continue;
    }
    for (const Case& c : cases) {
      ThreadPool pool(c.threads);
      Maker mk(8);
      symeig::SymmetricEigen solver;
      solver.reduceOnOneTriangleFrom(c.from);
      if (c.threads > 1) solver.setPool(&pool);
      for (const int n : c.sizes) {
        const std::string at = " n=" + std::to_string(n) + " from " + std::to_string(c.from) +
                               " threads=" + std::to_string(c.threads) + " " + simd::name(v);
        expectSameOutcome(mk.randomSymmetric(n, 1.0), n, "random" + at, solver);
        expectSameOutcome(mk.covariance(n, n / 3 + 1, 3.0), n, "covariance" + at, solver);
        expectSameOutcome(mk.sparseIntegers(n), n, "sparse integers" + at, solver);
        expectSameOutcome(withSkippedSteps(mk.randomSymmetric(n, 1.0), n), n,
                          "skipped steps" + at, solver);
      }
    }
  }
  simd::use(before);
}

// A small case worked by hand: [[2, 1], [1, 2]] has eigenvalues 1 and 3,
// ascending, with eigenvectors (1, -1) / sqrt 2 and (1, 1) / sqrt 2 up to sign.
TEST(SymmetricEigen, TwoByTwoByHand) {
  SymmetricMatrix S(2);
  S(1, 1) = 2.0;
  S(2, 1) = 1.0;
  S(2, 2) = 2.0;
  DiagonalMatrix D;
  Matrix V;
  symeig::eigenValues(S, D, V);
  ASSERT_EQ(D.Nrows(), 2);
  EXPECT_NEAR(D(1), 1.0, 1e-15);
  EXPECT_NEAR(D(2), 3.0, 1e-15);
  EXPECT_NEAR(std::fabs(V(1, 1)), 0.70710678118654752, 1e-15);
  EXPECT_NEAR(V(1, 1) + V(2, 1), 0.0, 1e-15);
  EXPECT_NEAR(V(1, 2) - V(2, 2), 0.0, 1e-15);
}

// The full-matrix entry point reads the lower triangle, as S << C does.
TEST(SymmetricEigen, FullMatrixEntryMatchesTheSymmetricOne) {
  Maker mk(5);
  for (const int n : {1, 3, 17}) {
    const Dense a = mk.randomSymmetric(n, 1.0);
    Matrix C(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) C(i + 1, j + 1) = a[i * n + j];
    SymmetricMatrix S(n);
    S << C;
    const Outcome want = byNewmat(S);
    DiagonalMatrix D;
    Matrix V;
    symeig::SymmetricEigen solver;
    symeig::eigenValues(C, D, V, solver);
    EXPECT_EQ(firstDifference(want.values, std::vector<double>(D.Store(), D.Store() + n)), -1);
    EXPECT_EQ(firstDifference(want.vectors, std::vector<double>(V.Store(), V.Store() + n * n)),
              -1);
  }
}

// The write-out of the sorted vectors by each width's kernel: row order[r]
// of qt becomes column r of out, for the whole of out and for a range of
// its rows that starts inside (as a thread's part does); a value that is
// not finite is reported wherever it lies: in a full square, in the rows
// past the last whole square, in the columns past it.
TEST(SymmetricEigen, WriteOutTransposesInOrderAndReportsNonFiniteValues) {
  const std::pair<simd::Variant, const symeig::SymeigKernels*> widths[] = {
      {simd::Variant::Sse2, &symeig::symeigKernelsSse2()},
      {simd::Variant::Avx2, &symeig::symeigKernelsAvx2()},
      {simd::Variant::Avx512, &symeig::symeigKernelsAvx512()}};
  std::mt19937_64 rng(11);
  for (const auto& [variant, kn] : widths) {
    if (!simd::supported(variant)) {
      std::printf("this processor has no %s; that width is not tested here\n",
                  simd::name(variant));
      continue;
    }
    for (const int n : {1, 3, 8, 9, 17, 40, 45}) {
      const int ld = paddedRowLength(n);
      std::vector<double> qt(static_cast<size_t>(n) * ld, 0.0);
      std::uniform_real_distribution<double> u(-1.0, 1.0);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) qt[static_cast<size_t>(r) * ld + c] = u(rng);
      std::vector<int> order(n);
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), rng);
      const int c0 = n > 32 ? 32 : 0;
      const std::string at = std::string(simd::name(variant)) + " n=" + std::to_string(n);

      std::vector<double> out(static_cast<size_t>(n) * n, 7.0);
      EXPECT_TRUE(kn->writeColumns(qt.data(), ld, order.data(), n, out.data(), c0, n)) << at;
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
          const double want = c < c0 ? 7.0 : qt[static_cast<size_t>(order[r]) * ld + c];
          ASSERT_EQ(out[static_cast<size_t>(c) * n + r], want) << at << " c=" << c << " r=" << r;
        }

      for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()})
        for (const int row : {0, n - 1})
          for (const int col : {c0, n - 1}) {
            std::vector<double> spoilt = qt;
            spoilt[static_cast<size_t>(order[row]) * ld + col] = bad;
            EXPECT_FALSE(kn->writeColumns(spoilt.data(), ld, order.data(), n, out.data(), c0, n))
                << at << " bad at r=" << row << " c=" << col;
          }
    }
  }
}

}  // namespace
