// Kernels that replace newmat expressions of a generation: each must give
// the expression's bits on every input, signed zeros and NaNs included.
#include "cmaes_kernels.h"
#include "newutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

bool sameBits(const Matrix& a, const Matrix& b) {
  return a.Storage() == b.Storage() &&
         std::memcmp(a.Store(), b.Store(), sizeof(double) * a.Storage()) == 0;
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

}  // namespace
