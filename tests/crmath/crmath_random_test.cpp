// crmath against MPFR on many random arguments per function, drawn from
// several ranges: the whole domain, random bit patterns, and the ranges the
// programs use. Every result must be the correctly rounded double.
// CRMATH_TEST_SCALE scales the counts (1 in the Release build: at least
// 10^7 arguments per function; less under the sanitizers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "crmath.h"
#include "crmath_functions.h"
#include "crmath_oracle.h"
#include "splitmix_random.h"

#ifndef CRMATH_TEST_SCALE
#define CRMATH_TEST_SCALE 1.0
#endif

namespace {

struct Range {
  const char* function;
  const char* name;
  long count;  // at full scale
  double (*draw_x)(Random&);
  double (*draw_y)(Random&);  // pow only
};

// Names the range in test listings.
void PrintTo(const Range& r, std::ostream* os) { *os << r.function << " on " << r.name; }

constexpr double kPi = 3.14159265358979323846;

const Range kRanges[] = {
    // exp: 1.1e7
    {"exp", "whole", 3000000, [](Random& r) { return r.uniform(-746.0, 710.0); }, nullptr},
    {"exp", "unit", 2000000, [](Random& r) { return r.uniform(-1.0, 1.0); }, nullptr},
    {"exp", "programs", 2000000, [](Random& r) { return r.uniform(-5.0, 5.0); }, nullptr},
    {"exp", "bits", 3000000, [](Random& r) { return r.with_exponent(-60, 9, true); }, nullptr},
    {"exp", "subnormal", 1000000, [](Random& r) { return r.uniform(-746.0, -707.0); }, nullptr},
    // log: 1.1e7
    {"log", "bits", 3000000, [](Random& r) { return r.positive_bits(); }, nullptr},
    {"log", "unit", 2000000, [](Random& r) { return r.unit(); }, nullptr},
    {"log", "near_one", 2000000, [](Random& r) { return 1.0 + r.uniform(-0x1p-7, 0x1p-7); }, nullptr},
    {"log", "nearer_one", 1000000, [](Random& r) { return 1.0 + r.uniform(-0x1p-30, 0x1p-30); }, nullptr},
    {"log", "programs", 3000000, [](Random& r) { return r.with_exponent(-40, 40, false); }, nullptr},
    // sin and cos: 1.1e7 each
    {"sin", "programs", 3000000, [](Random& r) { return r.uniform(-kPi, 2 * kPi); }, nullptr},
    {"sin", "unit", 1000000, [](Random& r) { return r.uniform(-1.0, 1.0); }, nullptr},
    {"sin", "medium", 2000000, [](Random& r) { return r.uniform(-1e5, 1e5); }, nullptr},
    {"sin", "reduction_limit", 1000000, [](Random& r) { return r.with_exponent(17, 20, true); }, nullptr},
    {"sin", "bits", 4000000, [](Random& r) { return r.with_exponent(-30, 1023, true); }, nullptr},
    {"cos", "programs", 3000000, [](Random& r) { return r.uniform(-kPi, 2 * kPi); }, nullptr},
    {"cos", "unit", 1000000, [](Random& r) { return r.uniform(-1.0, 1.0); }, nullptr},
    {"cos", "medium", 2000000, [](Random& r) { return r.uniform(-1e5, 1e5); }, nullptr},
    {"cos", "reduction_limit", 1000000, [](Random& r) { return r.with_exponent(17, 20, true); }, nullptr},
    {"cos", "bits", 4000000, [](Random& r) { return r.with_exponent(-30, 1023, true); }, nullptr},
    // sincos: both results of one call
    {"sincos.sin", "programs", 2000000, [](Random& r) { return r.uniform(-kPi, kPi); }, nullptr},
    {"sincos.cos", "programs", 2000000, [](Random& r) { return r.uniform(-kPi, kPi); }, nullptr},
    {"sincos.sin", "bits", 1000000, [](Random& r) { return r.with_exponent(-30, 1023, true); }, nullptr},
    {"sincos.cos", "bits", 1000000, [](Random& r) { return r.with_exponent(-30, 1023, true); }, nullptr},
    // pow: 1.1e7
    {"pow", "moderate", 3000000, [](Random& r) { return r.uniform(0.0, 10.0); },
     [](Random& r) { return r.uniform(-10.0, 10.0); }},
    {"pow", "decay", 2000000, [](Random& r) { return r.unit(); },
     [](Random& r) { return r.uniform(0.0, 1000.0); }},
    {"pow", "scales", 2000000, [](Random& r) { return r.with_exponent(-40, 40, false); },
     [](Random& r) { return r.uniform(-2.0, 2.0); }},
    {"pow", "near_one", 1000000, [](Random& r) { return 1.0 + r.uniform(-0x1p-10, 0x1p-10); },
     [](Random& r) { return r.uniform(-2e5, 2e5); }},
    {"pow", "negative_base", 1000000, [](Random& r) { return r.uniform(-10.0, 0.0); },
     [](Random& r) { return static_cast<double>(static_cast<int>(r.next() % 101) - 50); }},
    {"pow", "bits", 2000000, [](Random& r) { return r.positive_bits(); },
     [](Random& r) { return r.uniform(-1.0, 1.0); }},
};

// sincos's two results, each as a function of its own.
double sincos_sine(double x, double) {
  double s, c;
  crmath::sincos(x, s, c);
  return s;
}
double sincos_cosine(double x, double) {
  double s, c;
  crmath::sincos(x, s, c);
  return c;
}

// The evaluation a range tests, and the oracle it is held to.
crmath_test::Function function_of(const std::string& name) {
  if (name == "sincos.sin") return {"sincos.sin", sincos_sine, crmath_test::function("sin").exact, nullptr};
  if (name == "sincos.cos") return {"sincos.cos", sincos_cosine, crmath_test::function("cos").exact, nullptr};
  return crmath_test::function(name);
}

uint64_t seed_of(const Range& r) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a of the names
  for (const char* p = r.function; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
  for (const char* p = r.name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
  return h;
}

class CrmathRandom : public ::testing::TestWithParam<Range> {};

TEST_P(CrmathRandom, MatchesMpfr) {
  const Range& range = GetParam();
  const std::string f = range.function;
  const crmath_test::Function function = function_of(f);
  oracle::DoubleRange mpfr_range;
  Random rng(seed_of(range));
  const long n = static_cast<long>(range.count * CRMATH_TEST_SCALE);
  long mismatches = 0;
  for (long i = 0; i < n; ++i) {
    const double x = range.draw_x(rng);
    const double y = range.draw_y ? range.draw_y(rng) : 0.0;
    const double got = function.crmath(x, y), want = function.exact(x, y);
    if (!oracle::same(got, want)) {
      if (++mismatches <= 5)
        ADD_FAILURE() << f << "(" << std::hexfloat << x << (range.draw_y ? ", " : "")
                      << (range.draw_y ? std::to_string(y) : std::string()) << ") = " << got
                      << ", correctly rounded " << want;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << n << " arguments";
}

std::string range_name(const ::testing::TestParamInfo<Range>& info) {
  std::string f = info.param.function;
  for (char& ch : f)
    if (ch == '.') ch = '_';
  return f + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Ranges, CrmathRandom, ::testing::ValuesIn(kRanges), range_name);

}  // namespace
