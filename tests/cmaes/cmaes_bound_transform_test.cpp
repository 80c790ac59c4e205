// The map of the box method transform: pycma's documented values, the box
// as its image, the identity inside, continuity at its joins, and inverse.
#include "box/bound_transform.h"

#include <gtest/gtest.h>

#include <cmath>

using cmaes_ls::detail::BoundTransform;

namespace {

TEST(BoundTransform, PycmasDocumentedValues) {
  // BoundTransform([0, None]).transform([-1, 0, 1, 2]) = [0.9, 0.0125, 1, 2]
  // in pycma's documentation; an upper bound far away changes none of them.
  const BoundTransform t({0.0}, {100.0});
  EXPECT_NEAR(t.map(0, -1.0), 0.9, 1e-15);
  EXPECT_NEAR(t.map(0, 0.0), 0.0125, 1e-15);
  EXPECT_EQ(t.map(0, 1.0), 1.0);
  EXPECT_EQ(t.map(0, 2.0), 2.0);
}

TEST(BoundTransform, ImageInTheBoxContinuousAndInvertible) {
  const BoundTransform t({-5.0, 1.0}, {5.0, 1.5});
  const double lower[] = {-5.0, 1.0}, upper[] = {5.0, 1.5};
  for (int i = 0; i < 2; ++i) {
    double previous = t.map(i, -60.0);
    for (double x = -60.0; x <= 60.0; x += 1e-3) {
      const double y = t.map(i, x);
      ASSERT_GE(y, lower[i]);
      ASSERT_LE(y, upper[i]);
      // Slope at most 1: no jumps anywhere, the mirrored joins included.
      ASSERT_LE(std::fabs(y - previous), 1e-3 + 1e-12) << "at " << x;
      previous = y;
    }
    for (double y = lower[i]; y <= upper[i]; y += (upper[i] - lower[i]) / 97) {
      EXPECT_NEAR(t.map(i, t.inverse(i, y)), y, 1e-12);
      const double near = t.preimageNear(i, y, 37.0);
      EXPECT_NEAR(t.map(i, near), y, 1e-9);
      EXPECT_LE(std::fabs(near - 37.0), (upper[i] - lower[i]) + 2.0);
    }
  }
  EXPECT_EQ(t.map(0, 3.0), 3.0);  // inside the margins: the identity
}

}  // namespace

namespace {

// The folded point lies in [lb - al, ub + au] and maps where the point
// itself maps; a degenerate interval folds onto its one value.
TEST(BoundTransform, FoldingKeepsTheImage) {
  const BoundTransform t({-5.0, 2.0}, {5.0, 2.0});
  for (double x = -80.0; x <= 80.0; x += 0.37) {
    const double folded = t.intoInvertibleDomain(0, x);
    EXPECT_GE(folded, -5.25);
    EXPECT_LE(folded, 5.25);
    EXPECT_NEAR(t.map(0, folded), t.map(0, x), 1e-12) << "at " << x;
    EXPECT_EQ(t.intoInvertibleDomain(1, x), 2.0);
    EXPECT_EQ(t.map(1, x), 2.0);
  }
}

}  // namespace
