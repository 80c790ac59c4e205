// Kernels that replace newmat expressions of a generation: each must give
// the expression's bits on every input, signed zeros and NaNs included.
#include "same_bits.h"
#include "linalg/cmaes_kernels.h"
#include "crmath.h"
#include "newutil.h"
#include "io/random_state.h"

#include <gtest/gtest.h>

#include <newmat/newmatap.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

namespace {

using NEWMAT::DiagonalMatrix;
using NEWMAT::Matrix;
using NEWMAT::UpperTriangularMatrix;

// Entries drawn from ordinary numbers and the values that tell additions
// from copies: signed zeros, infinities and a NaN with a payload.
Matrix awkwardMatrix(int n, std::mt19937_64& rng) {
  std::uint64_t payload = 0x7ff8000000012345ull;
  double nan;
  std::memcpy(&nan, &payload, sizeof nan);
  const double special[] = {0.0, -0.0, std::numeric_limits<double>::infinity(), nan, -1e-310};
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  Matrix C(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int p = pick(rng);
      C[i][j] = p < 5 ? special[p] : value(rng);
    }
  return C;
}

TEST(CmaesKernels, MirrorUpperGivesTheTriangleSumsBits) {
  std::mt19937_64 rng(7);
  for (const int n : {1, 2, 3, 5, 8, 13, 40}) {
    for (int rep = 0; rep < 20; ++rep) {
      const Matrix C = awkwardMatrix(n, rng);
      UpperTriangularMatrix triu(n), triu1(n);
      DiagonalMatrix zero(n);
      zero = 0.0;
      triu << C;
      triu1 << C;
      triu1.Inject(zero);
      const Matrix want = triu + triu1.t();
      Matrix got = C;
      cmaes_kernels::mirrorUpper(got.Store(), n);
      EXPECT_TRUE(sameBits(want, got)) << "n=" << n << " rep=" << rep;
    }
  }
}

// The cases that tell a copy from an addition, by hand: a -0.0 above the
// diagonal is copied below it as -0.0, a -0.0 on the diagonal becomes +0.0.
TEST(CmaesKernels, MirrorUpperCopiesOffDiagonalsAndAddsZeroOnTheDiagonal) {
  double c[4] = {-0.0, -0.0, 5.0, 2.0};
  cmaes_kernels::mirrorUpper(c, 2);
  EXPECT_FALSE(std::signbit(c[0]));
  EXPECT_TRUE(std::signbit(c[1]));
  EXPECT_TRUE(std::signbit(c[2]) && c[2] == 0.0);
  EXPECT_EQ(c[3], 2.0);
}

// The box handler's rescaling against the newmat expressions it replaced,
// over weights that are zero, ordinary or tiny and variances over many
// magnitudes.
TEST(CmaesKernels, RescaleBoxWeightsGivesTheNewmatExpressionsBits) {
  namespace u = cmaes_ls::util;
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> exponent(-12.0, 12.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const int n : {1, 2, 3, 7, 10, 50}) {
    for (int rep = 0; rep < 50; ++rep) {
      NEWMAT::ColumnVector w(n), scale(n), diagC(n);
      for (int i = 0; i < n; ++i) {
        w[i] = (rep % 3 == 0) ? 0.0 : unit(rng) * std::pow(10.0, exponent(rng));
        scale[i] = std::pow(10.0, exponent(rng) / 4);
        diagC[i] = std::pow(10.0, exponent(rng));
      }
      NEWMAT::ColumnVector wantW = u::DotVectors(w, scale);
      const double mean_d = u::mean(u::log(diagC));
      const NEWMAT::ColumnVector powd = u::pow(diagC, 0.9);
      NEWMAT::ColumnVector wantScale = crmath::exp(0.1 * mean_d) * powd;
      wantScale = wantScale / crmath::exp(u::mean(u::log(wantScale)));
      wantW = u::DivVectors(wantW, wantScale);

      cmaes_kernels::rescaleBoxWeights(w.Store(), scale.Store(), diagC.Store(), n);
      EXPECT_EQ(std::memcmp(w.Store(), wantW.Store(), sizeof(double) * n), 0) << n << " " << rep;
      EXPECT_EQ(std::memcmp(scale.Store(), wantScale.Store(), sizeof(double) * n), 0)
          << n << " " << rep;
    }
  }
}

double largestSingularValue(const Matrix& m) {
  DiagonalMatrix sv;
  NEWMAT::SVD(m, sv);
  return sv.Maximum();
}

// The path lengths of the run: a column's norm must be the SVD's bits,
// from 1e-300 to 1e300, across the cut-off near 1.5e-146 below which newmat
// returns 0, and for non-finite entries.
TEST(CmaesKernels, NormOfAColumnIsTheSvdsLargestSingularValue) {
  std::mt19937_64 rng(11);
  std::normal_distribution<double> gauss;
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  int zeros = 0;
  for (int rep = 0; rep < 20000; ++rep) {
    const int n = 1 + rep % 40;
    double scale = 1.0;
    if (rep % 5 == 1) scale = std::pow(10.0, exponent(rng));
    if (rep % 5 == 2) scale = std::pow(10.0, -146.0 + (rep % 7) * 0.2);
    Matrix v(n, 1);
    for (int i = 0; i < n; ++i) v[i][0] = scale * gauss(rng);
    const double want = largestSingularValue(v);
    const double got = cmaes_ls::util::norm(v);
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "n=" << n << " scale=" << scale;
    zeros += (want == 0.0);
  }
  EXPECT_GT(zeros, 0);  // the cut-off was crossed

  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300}) {
    Matrix v(3, 1);
    v[0][0] = 1.0;
    v[1][0] = bad;
    v[2][0] = 1e300;
    double want = 0.0;
    bool wantThrew = false, gotThrew = false;
    try {
      want = largestSingularValue(v);
    } catch (const NEWMAT::Exception&) {
      wantThrew = true;
    }
    double got = 0.0;
    try {
      got = cmaes_ls::util::norm(v);
    } catch (const NEWMAT::Exception&) {
      gotThrew = true;
    }
    EXPECT_EQ(wantThrew, gotThrew) << bad;
    if (!wantThrew) {
      EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << bad;
    }
  }
}

// Worked by hand: (3, 4) has length 5; (1e-150, 1e-150) lies below the
// cut-off and has length 0 for newmat.
TEST(CmaesKernels, NormOfAColumnByHand) {
  Matrix v(2, 1);
  v[0][0] = 3.0;
  v[1][0] = 4.0;
  EXPECT_EQ(cmaes_ls::util::norm(v), 5.0);
  v[0][0] = 1e-150;
  v[1][0] = 1e-150;
  EXPECT_EQ(cmaes_ls::util::norm(v), 0.0);
}

// The generator's table slot in integers, checked against the floating
// division it replaces on every state the generator can be in.
TEST(RandomSlot, IntegerSlotEqualsTheFloatingOneInEveryState) {
  int mismatches = 0;
  for (std::int32_t iy = 0; iy <= 714024; ++iy) {
    const int floating = 1 + static_cast<int>((97.0 * iy) / 714025.0);
    mismatches += (cmaes_ls::detail::random_state::tableSlot(iy) != floating);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(RandomSlot, SlotsAtTheEdgesOfTheirRanges) {
  // 714025 / 97 = 7361.08...: slot 1 ends at 7361, slot 2 starts at 7362.
  const struct {
    std::int32_t iy;
    int slot;
  } cases[] = {{0, 1}, {7361, 1}, {7362, 2}, {14722, 2}, {14723, 3}, {706663, 96}, {706664, 97},
               {714024, 97}};
  for (const auto& c : cases) EXPECT_EQ(cmaes_ls::detail::random_state::tableSlot(c.iy), c.slot) << c.iy;
}

}  // namespace
