// log_array, sin_array and sincos_array against the scalar functions, bit
// for bit: on
// every argument the CMA-ES random source can give them, on random
// arguments of every kind, on special values mixed into the lanes, and on
// every length, in place and not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "crmath.h"

namespace {

struct Case {
  const char* function;
  double x, y, expected;
};

// Arguments nearest to a midpoint: their rounding test fails, so the lane
// goes to the exact path; and those that only the second stage rounds.
const Case kHard[] = {
#include "crmath_hard_cases.inc"
#include "crmath_second_stage_cases.inc"
};

using ArrayFunction = void (*)(const double*, double*, int);
using ScalarFunction = double (*)(double);

uint64_t bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// sincos_array's two outputs, each as an array function of its own; the
// other output goes to a buffer apart.
void sincos_sines(const double* x, double* y, int n) {
  std::vector<double> c(n);
  crmath::sincos_array(x, y, c.data(), n);
}
void sincos_cosines(const double* x, double* y, int n) {
  std::vector<double> s(n);
  crmath::sincos_array(x, s.data(), y, n);
}

double scalar_cos(double x) { return crmath::cos(x); }

// Each array form with the scalar function it must match, and the name of
// that function in the hard-case tables.
struct Form {
  const char* name;
  ArrayFunction array;
  ScalarFunction scalar;
  const char* scalar_name;
};

const Form kForms[] = {
    {"log_array", crmath::log_array, crmath::log, "log"},
    {"sin_array", crmath::sin_array, crmath::sin, "sin"},
    {"sincos_array sines", sincos_sines, crmath::sin, "sin"},
    {"sincos_array cosines", sincos_cosines, scalar_cos, "cos"},
};

// Indices where the array function's result differs from the scalar one
// (NaNs compared by bits too).
std::vector<int> mismatches(ArrayFunction f, ScalarFunction g, const std::vector<double>& x) {
  std::vector<double> y(x.size());
  f(x.data(), y.data(), static_cast<int>(x.size()));
  std::vector<int> wrong;
  for (size_t i = 0; i < x.size(); ++i)
    if (bits(y[i]) != bits(g(x[i]))) wrong.push_back(static_cast<int>(i));
  return wrong;
}

// The generator gives k / 714025 for k = 0 .. 714024; the deviates take
// the logarithm of that and the sine of its product with 2 * 3.1415926.
TEST(CrmathArray, EveryValueOfTheRandomSource) {
  std::vector<double> u(714025), angle(714025);
  for (int k = 0; k < 714025; ++k) {
    u[k] = k / 714025.0;
    angle[k] = u[k] * (2 * 3.1415926);
  }
  EXPECT_TRUE(mismatches(crmath::log_array, crmath::log, u).empty());
  for (const Form& f : kForms)
    if (std::string(f.scalar_name) != "log") {
      EXPECT_TRUE(mismatches(f.array, f.scalar, angle).empty()) << f.name;
    }
}

// The angles of ee_ml's rotations: anywhere in [-3.1415926, 3.1415926],
// dense around zero where the angles start.
TEST(CrmathArray, RotationAngles) {
  std::vector<double> angle;
  for (int k = -200000; k <= 200000; ++k) angle.push_back(k * (3.1415926 / 200000));
  for (int k = 1; k < 100000; ++k) angle.push_back(std::ldexp(k * 0.7, -(k % 40)));
  for (const Form& f : kForms)
    if (std::string(f.scalar_name) != "log") {
      EXPECT_TRUE(mismatches(f.array, f.scalar, angle).empty()) << f.name;
    }
}

std::vector<double> random_arguments(uint64_t seed, int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(seed >> 11) * 0x1p-53;
    uint64_t raw = seed ^ (seed >> 29);
    double any;
    std::memcpy(&any, &raw, sizeof any);
    switch (i % 5) {
      case 0: x[i] = any; break;                          // any bit pattern
      case 1: x[i] = (unit - 0.5) * 20; break;            // around zero
      case 2: x[i] = unit * 1e6; break;                   // large, positive
      case 3: x[i] = std::ldexp(unit, -(i % 60)); break;  // small, positive
      default: x[i] = 1.0 + (unit - 0.5) * 0x1p-7; break; // near one
    }
  }
  return x;
}

TEST(CrmathArray, RandomArgumentsOfEveryKind) {
  const std::vector<double> x = random_arguments(1, 400000);
  for (const Form& f : kForms) EXPECT_TRUE(mismatches(f.array, f.scalar, x).empty()) << f.name;
}

// Each special value in each lane position among ordinary arguments.
TEST(CrmathArray, SpecialValuesInAnyLane) {
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0, -0.0, 1.0, -1.0, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN(), 4.9e-324, 1e-310,
                             0x1p-27, 0x1p19, 1e300, -3.5, 0.78539816339744828};
  for (const double s : specials) {
    for (int lane = 0; lane < 8; ++lane) {
      std::vector<double> x = {0.3, 2.5, 0.7, 5.9, 0.1, 1.7, 3.3, 0.9};
      x[lane] = s;
      for (const Form& f : kForms)
        EXPECT_TRUE(mismatches(f.array, f.scalar, x).empty()) << f.name << " " << s << " in lane " << lane;
    }
  }
}

// A hard case in each lane, written over its argument: the exact path
// must read the argument, not the lanes' result already stored.
TEST(CrmathArray, HardToRoundInAnyLaneInPlace) {
  int tried = 0;
  for (const Case& c : kHard) {
    for (const Form& f : kForms) {
      if (std::string(c.function) != f.scalar_name) continue;
      for (int lane = 0; lane < 8; ++lane) {
        std::vector<double> x = {0.3, 2.5, 0.7, 5.9, 0.1, 1.7, 3.3, 0.9};
        x[lane] = c.x;
        f.array(x.data(), x.data(), 8);
        EXPECT_EQ(bits(x[lane]), bits(c.expected)) << f.name << " " << c.x << " in lane " << lane;
        ++tried;
      }
    }
  }
  EXPECT_GT(tried, 80);
}

// Every length up to a few groups of lanes, writing over the arguments.
TEST(CrmathArray, EveryLengthInPlace) {
  const std::vector<double> x = random_arguments(2, 13);
  for (int n = 0; n <= 13; ++n) {
    for (const Form& f : kForms) {
      std::vector<double> y(x.begin(), x.end());
      y.push_back(42.0);  // past the end: must stay
      f.array(y.data(), y.data(), n);
      for (int i = 0; i < n; ++i) EXPECT_EQ(bits(y[i]), bits(f.scalar(x[i]))) << f.name << " " << n << " " << i;
      for (int i = n; i < 13; ++i) EXPECT_EQ(bits(y[i]), bits(x[i])) << n << " " << i;
      EXPECT_EQ(y[13], 42.0);
    }
  }
}

}  // namespace
