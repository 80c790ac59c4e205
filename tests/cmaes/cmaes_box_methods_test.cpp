// The box methods transform and resample, with either update: every point
// the objective sees lies in the box, the returned point and fitness are an
// evaluated pair, and the search converges where the classic handling
// cannot: on a sphere whose optimum lies on faces of the box.
#include "cmaes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct Face {
  const char* name;
  std::vector<double> lower, upper;
  double fstar;  // the sphere's minimum over the box
};

// The sphere centred at the origin; two coordinates are held by a face,
// below (lower = 1) or above (upper = -1).
const Face kFaces[] = {
    {"lower", {1, 1, -5, -5, -5}, {5, 5, 5, 5, 5}, 2.0},
    {"upper", {-5, -5, -5, -5, -5}, {-1, -1, 5, 5, 5}, 2.0},
};

struct Method {
  CMAESBoxHandling box;
  CMAESUpdate update;
};

const Method kMethods[] = {
    {CMAESBoxHandling::transform, CMAESUpdate::classic},
    {CMAESBoxHandling::transform, CMAESUpdate::current},
    {CMAESBoxHandling::resample, CMAESUpdate::classic},
    {CMAESBoxHandling::resample, CMAESUpdate::current},
};

struct Outcome {
  double gap;       // f - f* returned
  int outside;      // points the objective saw outside the box
  bool paired;      // the returned fitness is the objective's at the returned point
};

Outcome faceSearch(const Face& face, const Method& m, std::uint32_t seed) {
  const int n = 5;
  int outside = 0;
  auto sphere = [&](const double* x, int dim) {
    double s = 0;
    for (int i = 0; i < dim; ++i) {
      if (x[i] < face.lower[i] || x[i] > face.upper[i]) ++outside;
      s += x[i] * x[i];
    }
    return s;
  };
  RandomSource source(seed);
  CMAESC ls(std::function<double(const double*, int)>(sphere), n);
  ls.setBounds(face.lower.data(), face.upper.data());
  ls.setRandomSource(&source);
  ls.setBoxHandling(m.box);
  ls.setUpdate(m.update);
  ls.setMaxEval(6000);
  const double fstar = face.fstar;
  ls.setFinish([fstar](double f) { return f - fstar <= 1e-9; });
  std::vector<double> x = {3, 4, -2, 1, 2};
  for (int i = 0; i < n; ++i) x[i] = std::min(std::max(x[i], face.lower[i]), face.upper[i]);
  double f = sphere(x.data(), n);
  auto state = ls.newState(2.5);
  ls.apply(x.data(), &f, nullptr, state.get());
  const int seen = outside;
  const bool paired = sphere(x.data(), n) == f;
  return {f - fstar, seen, paired};
}

TEST(BoxMethods, ConvergeOnFacesWithEveryPointInTheBox) {
  for (const Face& face : kFaces)
    for (const Method& m : kMethods)
      for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(std::string(face.name) + " face, " + boxHandlingName(m.box) + ", " +
                     updateName(m.update) + ", seed " + std::to_string(seed));
        const Outcome o = faceSearch(face, m, seed);
        EXPECT_LE(o.gap, 1e-8);
        EXPECT_EQ(o.outside, 0);
        EXPECT_TRUE(o.paired);
      }
}

// The case the classic handling loses (sigma 5 in [-5, 5]^10): a shifted
// sphere with its optimum inside the box.
TEST(BoxMethods, ShiftedSphereWithLargeStepSolved) {
  const int n = 10;
  for (const Method& m : kMethods)
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(boxHandlingName(m.box)) + ", " + updateName(m.update) +
                   ", seed " + std::to_string(seed));
      RandomSource source(seed);
      std::vector<double> shift(n), x(n);
      for (int i = 0; i < n; ++i) shift[i] = -4 + 8 * source.rand();
      for (int i = 0; i < n; ++i) x[i] = -5 + 10 * source.rand();
      int outside = 0;
      auto sphere = [&](const double* p, int dim) {
        double s = 0;
        for (int i = 0; i < dim; ++i) {
          if (p[i] < -5 || p[i] > 5) ++outside;
          s += (p[i] - shift[i]) * (p[i] - shift[i]);
        }
        return s;
      };
      CMAESC ls(std::function<double(const double*, int)>(sphere), n);
      ls.setBounds(-5.0, 5.0);
      ls.setMaxEval(10000);
      // The choices as fields of the options value, here.
      CMAESOptions options;
      options.source = &source;
      options.box_handling = m.box;
      options.update = m.update;
      options.finish = [](double f) { return f <= 1e-9; };
      ls.setOptions(options);
      double f = sphere(x.data(), n);
      auto state = ls.newState(5.0);
      ls.apply(x.data(), &f, nullptr, state.get());
      EXPECT_LE(f, 1e-8);
      EXPECT_EQ(outside, 0);
    }
}

TEST(BoxMethods, NamesOfTheChoices) {
  EXPECT_STREQ(boxHandlingName(CMAESBoxHandling::classic), "classic");
  EXPECT_STREQ(boxHandlingName(CMAESBoxHandling::transform), "transform");
  EXPECT_STREQ(boxHandlingName(CMAESBoxHandling::resample), "resample");
  EXPECT_STREQ(updateName(CMAESUpdate::classic), "classic");
  EXPECT_STREQ(updateName(CMAESUpdate::current), "current");
}

}  // namespace

namespace {

// The current update learns a rotated, ill-conditioned shape: on the
// rotated ellipsoid (condition 1e6) it reaches 1e-8 in fewer evaluations
// than the classic update, from the same start and seed, in every case.
TEST(CurrentUpdate, LearnsARotatedEllipsoidFasterThanTheClassicUpdate) {
  const int n = 8;
  // A fixed rotation: products of plane rotations by irrational angles.
  std::vector<double> R(n * n, 0.0);
  for (int i = 0; i < n; ++i) R[i * n + i] = 1.0;
  for (int p = 0; p + 1 < n; ++p) {
    const double a = 0.7 + p, c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < n; ++k) {
      const double u = R[p * n + k], v = R[(p + 1) * n + k];
      R[p * n + k] = c * u - s * v;
      R[(p + 1) * n + k] = s * u + c * v;
    }
  }
  auto ellipsoid = [&](const double* x, int dim) {
    double f = 0;
    for (int i = 0; i < dim; ++i) {
      double y = 0;
      for (int k = 0; k < dim; ++k) y += R[i * n + k] * (x[k] - 0.5);
      f += std::pow(1e6, i / (dim - 1.0)) * y * y;
    }
    return f;
  };
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    int evaluations[2];
    for (const CMAESUpdate update : {CMAESUpdate::classic, CMAESUpdate::current}) {
      RandomSource source(seed);
      CMAESC ls(std::function<double(const double*, int)>(ellipsoid), n);
      ls.setRandomSource(&source);
      ls.setUpdate(update);
      ls.setMaxEval(40000);
      ls.setFinish([](double f) { return f <= 1e-8; });
      std::vector<double> x(n, 2.0);
      double f = ellipsoid(x.data(), n);
      auto state = ls.newState(1.0);
      ls.apply(x.data(), &f, nullptr, state.get());
      SCOPED_TRACE(std::string(updateName(update)) + ", seed " + std::to_string(seed));
      EXPECT_LE(f, 1e-8);
      evaluations[update == CMAESUpdate::current] = ls.lastResult().evaluations;
    }
    EXPECT_LT(evaluations[1], evaluations[0]) << "seed " << seed;
  }
}

}  // namespace
