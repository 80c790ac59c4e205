// The suite's functions against values computed apart from them (the
// fixture made by make_values.py), against values worked out by hand, and
// the properties every instance must have.
#include "suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FixtureRow {
  std::string function;
  int dim;
  int instance;
  std::string point;
  double value;
  std::vector<double> x;
};

std::vector<double> splitNumbers(const std::string& text) {
  std::vector<double> v;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ';')) v.push_back(std::stod(item));
  return v;
}

std::vector<FixtureRow> readFixture() {
  std::ifstream in(BENCH_SUITE_VALUES);
  std::vector<FixtureRow> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    FixtureRow r;
    std::string dim, instance, value, x;
    std::getline(fields, r.function, ',');
    std::getline(fields, dim, ',');
    std::getline(fields, instance, ',');
    std::getline(fields, r.point, ',');
    std::getline(fields, value, ',');
    std::getline(fields, x, ',');
    r.dim = std::stoi(dim);
    r.instance = std::stoi(instance);
    r.value = std::stod(value);
    r.x = splitNumbers(x);
    rows.push_back(r);
  }
  return rows;
}

// The two computations differ only by rounding; Katsuura and Weierstrass
// multiply coordinates by up to 2^32 and 3^11 inside their cosines, which
// costs a few digits.
bool close(double expected, double actual) {
  return std::fabs(expected - actual) <= 1e-9 * std::fabs(expected) + 1e-12;
}

TEST(SuiteValues, EveryFunctionMatchesTheIndependentComputation) {
  const std::vector<FixtureRow> rows = readFixture();
  ASSERT_EQ(rows.size(), bench_suite::functionNames().size() * 3 * 2 * 4);
  for (const FixtureRow& r : rows) {
    bench_suite::Problem p(r.function, r.dim, r.instance);
    ASSERT_EQ(static_cast<int>(r.x.size()), r.dim);
    EXPECT_TRUE(close(r.value, p.value(r.x.data())))
        << r.function << " dim " << r.dim << " instance " << r.instance << " at the " << r.point
        << " point: expected " << r.value << ", got " << p.value(r.x.data());
  }
}

// The shifts are exact; the rotated forms' optima pass through the
// rotations, whose normals use log and cos, correctly rounded here and
// within an ulp in Python's C library.
TEST(SuiteValues, TheOptimumIsWhereTheIndependentGeneratorPutsIt) {
  for (const FixtureRow& r : readFixture()) {
    if (r.point != "optimum") continue;
    bench_suite::Problem p(r.function, r.dim, r.instance);
    for (int i = 0; i < r.dim; ++i)
      EXPECT_NEAR(p.optimum()[i], r.x[i], 1e-13) << r.function << " coordinate " << i;
  }
}

// Values that follow from the definitions on paper.
struct HandCase {
  const char* function;
  int dim;
  const char* where;
  double expected;
  double tolerance;
};

// The point of a hand case, from the instance's optimum.
std::vector<double> handPoint(const bench_suite::Problem& p, const std::string& where) {
  std::vector<double> x = p.optimum();
  const int n = p.dim();
  if (where == "first+1") x[0] += 1.0;
  if (where == "last+1") x[n - 1] += 1.0;
  if (where == "origin") x.assign(n, 0.0);
  if (where == "first=1000") x[0] = 1000.0;
  if (where == "valley0") {
    // z = c (x - xopt) + 1 = 0 with c = 1 below 64 dimensions.
    for (double& v : x) v -= 1.0;
  }
  return x;
}

TEST(SuiteValues, HandComputedValues) {
  const HandCase cases[] = {
      // |e_1|^2.
      {"sphere", 5, "first+1", 1.0, 1e-15},
      // The oscillation keeps 1 as it is, the last weight is 10^6.
      {"ellipsoid", 4, "last+1", 1e6, 1e-9},
      {"ellipsoid", 4, "first+1", 1.0, 1e-15},
      // z_1 = 1 is left alone by every transformation: 10 (1 - cos 2 pi) + 1.
      {"rastrigin", 3, "first+1", 1.0, 1e-12},
      // Every term (0^2 - 0)^2 100 + (0 - 1)^2: n - 1 of them.
      {"rosenbrock", 6, "valley0", 5.0, 1e-12},
      // At 0 every coordinate is inside the corner: 5 sum 10^(i/(n-1)).
      {"linear_slope", 2, "origin", 5.0 * (1.0 + 10.0), 1e-12},
      {"linear_slope", 3, "origin", 5.0 * (1.0 + std::sqrt(10.0) + 10.0), 1e-12},
      // Far from every peak: T_osz(10)^2, T_osz(10) = 10 exp(0.049 (sin(10 ln 10) +
      // sin(7.9 ln 10))) = 9.304052941529672, plus the penalty 995^2.
      {"gallagher_101", 4, "first=1000", 86.56540113878695 + 995.0 * 995.0, 1e-6},
      {"gallagher_21", 4, "first=1000", 86.56540113878695 + 995.0 * 995.0, 1e-6},
  };
  for (const HandCase& c : cases) {
    bench_suite::Problem p(c.function, c.dim, 3);
    const std::vector<double> x = handPoint(p, c.where);
    EXPECT_NEAR(p.value(x.data()), c.expected, c.tolerance) << c.function << " " << c.where;
  }
}

TEST(SuiteValues, NoPointBelowTheOptimum) {
  // A fixed spread of points in [-6, 6]^n, including outside the box.
  for (const std::string& name : bench_suite::functionNames()) {
    for (int n : {2, 7}) {
      bench_suite::Problem p(name, n, 4);
      EXPECT_LE(std::fabs(p.value(p.optimum().data())), 1e-14) << name;
      std::vector<double> x(n);
      for (int k = 0; k < 500; ++k) {
        for (int i = 0; i < n; ++i) x[i] = 6.0 * std::sin(1.7 * k + 0.9 * i + 0.3 * k * i);
        EXPECT_GE(p.value(x.data()), -1e-12) << name << " at point " << k;
      }
    }
  }
}

TEST(SuiteInstances, SameNumbersSameInstanceOtherNumbersOtherOptimum) {
  bench_suite::Problem a("rastrigin_rotated", 6, 2), b("rastrigin_rotated", 6, 2);
  bench_suite::Problem c("rastrigin_rotated", 6, 3), d("ackley", 6, 2);
  EXPECT_EQ(a.optimum(), b.optimum());
  EXPECT_NE(a.optimum(), c.optimum());
  EXPECT_NE(a.optimum(), d.optimum());
  const std::vector<double> x(6, 0.25);
  EXPECT_EQ(a.value(x.data()), b.value(x.data()));
  EXPECT_NE(a.value(x.data()), c.value(x.data()));
}

TEST(SuiteInstances, OptimaInsideTheDomain) {
  for (const std::string& name : bench_suite::functionNames())
    for (int inst = 1; inst <= 5; ++inst) {
      bench_suite::Problem p(name, 10, inst);
      for (double v : p.optimum()) {
        EXPECT_LE(std::fabs(v), 5.0) << name << " instance " << inst;
      }
    }
}

TEST(SuiteNames, UnknownNamesAndSmallDimensionsAreRefused) {
  EXPECT_THROW(bench_suite::Problem("sphere_x", 5, 1), std::invalid_argument);
  EXPECT_THROW(bench_suite::Problem("sphere", 1, 1), std::invalid_argument);
  EXPECT_EQ(bench_suite::functionNames().size(), 25u);
  EXPECT_EQ(bench_suite::functionNames().front(), "sphere");
  EXPECT_EQ(bench_suite::Problem("lunacek", 3, 1).number(), 24);
}

}  // namespace
