// exp: e^x = 2^(k/128) * e^r with |r| <= ln2/256, the powers of two from a
// table in double-double, e^r - 1 by its Taylor series.
//
// Error budget (relative to the result, which is in [0.99, 2]):
//  - reduction: r is exact to 2^-100 (ln2/128 in 123 bits, k < 2^18);
//  - series truncated after r^6: |r|^7/7! < 2^-72;
//  - q = r^2/2 + ... (|q| < 2^-18) evaluated in double: < 2^-70;
//  - T * r is exact (Dekker product); the remaining terms of the low part
//    (|lo| < 2^-16) add five roundings of at most 2^-69 each;
//  - the table entries are exact to 2^-106.
// Total below 2^-66; kExpCoreError = 2^-64 leaves a factor 4.
#include <cstdint>
#include <limits>

#include "crmath.h"
#include "dd.h"
#include "exp_core.h"
#include "slow_path.h"
#include "tables.h"

namespace crmath {
namespace detail {

namespace {
constexpr double kShifter = 0x1.8p52;  // adding it rounds to an integer
}

// Inlined into exp, where the call and the results' trip through memory
// are a good part of the cost; pow calls it through exp_core.
inline __attribute__((always_inline)) void evaluate_exp(double zh, double zl, int& scale, double& hi,
                                                        double& lo) {
  const ExpTables& t = tables().exp;
  const double kd = (zh * t.inv_step + kShifter) - kShifter;
  const int k = static_cast<int>(kd);
  // z - k ln2/128, first exactly in two doubles, then with the small parts.
  const double a = zh - kd * t.step1;
  double rh, rl;
  two_sum(a, -(kd * t.step2), rh, rl);
  rl = rl + (zl - kd * t.step3);
  if (zl != 0.0) two_sum(rh, rl, rh, rl);  // pow's zl can outweigh ulp(rh)

  const int j = k & (ExpTables::kSize - 1);
  scale = (k - j) / ExpTables::kSize;

  // e^r - 1 - r
  // Estrin's scheme: shorter chains of dependent operations than Horner's.
  const double r2 = rh * rh;
  const double q = r2 * ((0.5 + rh * (1.0 / 6)) + r2 * ((1.0 / 24 + rh * (1.0 / 120)) + r2 * (1.0 / 720))) +
                   rh * rl;
  const DoubleDouble& T = t.pow2[j];
  double ph, pl;
  two_prod_split(T.hi, t.pow2_hi_high[j], t.pow2_hi_low[j], rh, ph, pl);
  double s, s2;
  fast_two_sum(T.hi, ph, s, s2);
  const double low = s2 + (pl + (T.lo + (T.hi * (rl + q) + T.lo * rh)));
  fast_two_sum(s, low, hi, lo);
}

void exp_core(double zh, double zl, int& scale, double& hi, double& lo) {
  evaluate_exp(zh, zl, scale, hi, lo);
}

double scale_result(double y, int scale) {
  if (scale > 1023) return y * pow2(1023) * 2.0;
  return y * pow2(scale);
}

}  // namespace detail

double exp(double x) {
  using namespace detail;
  // Below -708 the result is (nearly) subnormal and rounds a second time
  // when scaled; that narrow range goes to the exact path.
  if (!(x > -708.0 && x < 709.79)) {
    if (x != x) return x + x;
    if (x >= 709.79) return std::numeric_limits<double>::infinity();
    if (x < -746.0) return 0.0;
    return slow_exp(x);
  }
  if (abs(x) < 0x1p-54) return 1.0 + x;
  int scale;
  double hi, lo, y;
  evaluate_exp(x, 0.0, scale, hi, lo);
  if (!rounds_surely(hi, lo, abs(hi) * kExpCoreError, y)) return slow_exp(x);
  return scale_result(y, scale);
}

}  // namespace crmath
