// crmath on chosen arguments: special values as the C library gives them,
// results that are exact or exact midpoints, and arguments found hardest
// to round. Expected values are literals (computed once with MPFR at 256
// bits); the oracle confirms them again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "crmath.h"
#include "crmath_functions.h"
#include "crmath_oracle.h"
#include "slow_path.h"
#include "stage_counts.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = 0x1.fffffffffffffp+1023;
constexpr double kTiny = 0x1p-1074;  // smallest subnormal

struct Case {
  const char* function;
  double x, y, expected;
};

std::string describe(const Case& c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s(%a, %a)", c.function, c.x, c.y);
  return buf;
}

// Zeros, infinities, NaN, the ends of the ranges (C standard, Annex F).
const Case kSpecial[] = {
    {"exp", 0.0, 0, 1.0},
    {"exp", -0.0, 0, 1.0},
    {"exp", kInf, 0, kInf},
    {"exp", -kInf, 0, 0.0},
    {"exp", kNaN, 0, kNaN},
    {"exp", 709.8, 0, kInf},
    {"exp", -746.0, 0, 0.0},
    {"exp", kTiny, 0, 1.0},
    {"exp", -kTiny, 0, 1.0},
    {"log", 1.0, 0, 0.0},
    {"log", 0.0, 0, -kInf},
    {"log", -0.0, 0, -kInf},
    {"log", -1.0, 0, kNaN},
    {"log", -kInf, 0, kNaN},
    {"log", kInf, 0, kInf},
    {"log", kNaN, 0, kNaN},
    {"sin", 0.0, 0, 0.0},
    {"sin", -0.0, 0, -0.0},
    {"sin", kTiny, 0, kTiny},
    {"sin", -0x1p-1022, 0, -0x1p-1022},
    {"sin", kInf, 0, kNaN},
    {"sin", -kInf, 0, kNaN},
    {"sin", kNaN, 0, kNaN},
    {"cos", 0.0, 0, 1.0},
    {"cos", -0.0, 0, 1.0},
    {"cos", kTiny, 0, 1.0},
    {"cos", kInf, 0, kNaN},
    {"cos", kNaN, 0, kNaN},
    {"atan", 1.0, 0, 0x1.921fb54442d18p-1},
    {"atan", kInf, 0, 0x1.921fb54442d18p+0},
    {"atan", -0.0, 0, -0.0},
    {"pow", kNaN, 0.0, 1.0},
    {"pow", 1.0, kNaN, 1.0},
    {"pow", kNaN, 1.0, kNaN},
    {"pow", 2.0, kNaN, kNaN},
    {"pow", -1.0, kInf, 1.0},
    {"pow", -1.0, -kInf, 1.0},
    {"pow", 0.5, kInf, 0.0},
    {"pow", 2.0, kInf, kInf},
    {"pow", 0.5, -kInf, kInf},
    {"pow", -2.0, -kInf, 0.0},
    {"pow", -0.0, -3.0, -kInf},
    {"pow", -0.0, -2.0, kInf},
    {"pow", 0.0, -0.5, kInf},
    {"pow", -0.0, 3.0, -0.0},
    {"pow", -0.0, 2.0, 0.0},
    {"pow", -kInf, -3.0, -0.0},
    {"pow", -kInf, -2.0, 0.0},
    {"pow", -kInf, 3.0, -kInf},
    {"pow", -kInf, 2.5, kInf},
    {"pow", kInf, -1.0, 0.0},
    {"pow", kInf, 0.5, kInf},
    {"pow", -8.0, 1.0 / 3, kNaN},
    {"pow", 2.0, 1024.0, kInf},
    {"pow", -1e300, 3.0, -kInf},
    {"pow", 0.5, 1e300, 0.0},
    {"pow", 1.5, -1e300, 0.0},
    {"pow", 1.0, 0x1p70, 1.0},  // +-1 to huge even powers: 1, not 0 or inf
    {"pow", 1.0, -0x1p70, 1.0},
    {"pow", -1.0, 0x1p70, 1.0},
    {"pow", -1.0, -0x1p64, 1.0},
    {"pow", -1.0, 0x1p63, 1.0},
    {"pow", 2.0, 0x1p64, kInf},
    {"pow", -0.5, 0x1p64, 0.0},
    {"pow", 0x1.0000000000001p0, 0x1.fffffffffffffp63, kInf},
    {"pow", 0x1.fffffffffffffp-1, -0x1.fffffffffffffp63, kInf},
};

// Exact results, exact midpoints (ties to even) and the boundaries of
// overflow and of the subnormals.
const Case kExact[] = {
    {"exp", 0x1.62e42fefa39efp+9, 0, 0x1.fffffffffff2ap+1023},
    {"exp", -0x1.74910d52d3051p+9, 0, kTiny},
    {"exp", -0x1.74910d52d3052p+9, 0, 0.0},
    {"exp", -0x1.6232bdd7abcd2p+9, 0, 0x1.000000000007cp-1022},
    {"exp", 1.0, 0, 0x1.5bf0a8b145769p+1},
    {"log", kTiny, 0, -0x1.74385446d71c3p+9},
    {"log", 0x1p-1022, 0, -0x1.6232bdd7abcd2p+9},
    {"log", kMax, 0, 0x1.62e42fefa39efp+9},
    {"log", 2.0, 0, 0x1.62e42fefa39efp-1},
    {"sin", kMax, 0, 0x1.452fc98b34e97p-8},
    {"sin", 1e22, 0, -0x1.b453ab76bf397p-1},
    {"sin", 0x1.921fb54442d18p+1, 0, 0x1.1a62633145c07p-53},  // the double nearest pi
    {"cos", kMax, 0, -0x1.fffe62ecfab75p-1},
    {"cos", 1e22, 0, 0x1.0be2cef01c8f4p-1},
    {"cos", 0x1.921fb54442d18p+0, 0, 0x1.1a62633145c07p-54},  // the double nearest pi/2
    // 6381956970095103 * 2^797, the double nearest an odd multiple of pi/2
    {"cos", 0x1.6ac5b262ca1ffp+849, 0, -0x1.14ae72e6ba22fp-61},
    {"sin", 0x1.6ac5b262ca1ffp+849, 0, 1.0},
    {"pow", 2.0, -1074.0, kTiny},
    {"pow", 2.0, -1075.0, 0.0},  // a tie between 0 and the smallest subnormal
    {"pow", 0.5, 1074.0, kTiny},
    {"pow", 134217727.0, 2.0, 0x1.ffffff8p+53},  // 2^54 - 2^28 + 1, a tie
    {"pow", 9.0, 0.5, 3.0},
    {"pow", 10.0, 22.0, 1e22},
    {"pow", -2.0, 3.0, -8.0},
    {"pow", 2.0, 1023.5, 0x1.6a09e667f3bcdp+1023},
    {"pow", 0x1.0000000000001p0, 0x1p62, kInf},
    {"pow", 0x1.199999999999ap+0, 0x1.ccccccccccccdp-1, 0x1.16edc6d3c743cp+0},
};

// Found by crmath_find_hard_cases: exact values nearest to a midpoint.
const Case kHard[] = {
#include "crmath_hard_cases.inc"
};

void check_table(const Case* cases, size_t n, bool against_c_library) {
  oracle::DoubleRange range;
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    const std::string f = c.function;
    const crmath_test::Function& function = crmath_test::function(f);
    const double got = function.crmath(c.x, c.y);
    EXPECT_TRUE(oracle::same(got, c.expected)) << describe(c) << " = " << std::hexfloat << got
                                               << ", expected " << c.expected;
    EXPECT_TRUE(oracle::same(function.exact(c.x, c.y), c.expected))
        << describe(c) << ": the table disagrees with MPFR";
    if (against_c_library) {
      EXPECT_TRUE(oracle::same(got, function.c_library(c.x, c.y)))
          << describe(c) << " differs from the C library";
    }
  }
}

TEST(CrmathCases, SpecialValuesAreTheCLibrarys) { check_table(kSpecial, std::size(kSpecial), true); }

TEST(CrmathCases, ExactResultsAndTiesRoundToEven) { check_table(kExact, std::size(kExact), false); }

TEST(CrmathCases, HardestArgumentsFoundRoundCorrectly) { check_table(kHard, std::size(kHard), false); }

// Found by crmath_find_hard_cases ... second: too near a midpoint for the
// first stage, decided by the second.
const Case kSecondStage[] = {
#include "crmath_second_stage_cases.inc"
};

TEST(CrmathCases, ArgumentsHardForTheFirstStageRoundCorrectly) {
  check_table(kSecondStage, std::size(kSecondStage), false);
}

// Each of them takes the second stage and no MPFR: the table still tests
// what it was made for.
TEST(CrmathCases, ArgumentsHardForTheFirstStageReachTheSecondOnly) {
  for (const Case& c : kSecondStage) {
    const unsigned long long second = crmath::detail::second_stage_calls();
    const unsigned long long slow = crmath::detail::slow_path_calls();
    crmath_test::function(c.function).crmath(c.x, c.y);
    EXPECT_EQ(crmath::detail::second_stage_calls(), second + 1) << describe(c);
    EXPECT_EQ(crmath::detail::slow_path_calls(), slow) << describe(c);
  }
}

// sincos gives the bits of sin and cos on every argument of the tables.
TEST(CrmathCases, SincosIsSinAndCos) {
  for (const Case* table : {kSpecial, kExact, kHard, kSecondStage}) {
    const size_t n = table == kSpecial ? std::size(kSpecial)
                     : table == kExact ? std::size(kExact)
                     : table == kHard  ? std::size(kHard)
                                       : std::size(kSecondStage);
    for (size_t i = 0; i < n; ++i) {
      const double x = table[i].x;
      double s, c;
      crmath::sincos(x, s, c);
      EXPECT_TRUE(oracle::same(s, crmath::sin(x))) << std::hexfloat << x;
      EXPECT_TRUE(oracle::same(c, crmath::cos(x))) << std::hexfloat << x;
    }
  }
}

// Invalid operations give the processor's default NaN, as the C library's
// do: printed, it reads "-nan" for both.
TEST(CrmathCases, InvalidOperationsGiveTheDefaultNaN) {
  const double from_log = crmath::log(-1.0), from_sin = crmath::sin(kInf), from_pow = crmath::pow(-8.0, 1.0 / 3);
  EXPECT_EQ(oracle::bits(from_log), oracle::bits(std::log(-1.0)));
  EXPECT_EQ(oracle::bits(from_sin), oracle::bits(std::sin(kInf)));
  EXPECT_EQ(oracle::bits(from_pow), oracle::bits(std::pow(-8.0, 1.0 / 3)));
}

}  // namespace
