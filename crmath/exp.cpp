// exp: e^x = 2^(k/128) * e^r with |r| <= ln2/256 (< 2^-8.46 with the
// rounding of k), the powers of two from a table in double-double, e^r by
// its Taylor series. Three stages: plain doubles, then double-double, then
// MPFR, each taken when the one before cannot round.
//
// First stage: r in one double, q = (e^r - 1 - r) / r^2 in double, and the
// result T_hi + (T_lo + T r + T_hi r^2 q), the correction summed exactly
// onto T_hi. Error budget (relative to T_hi; the result is at least 0.996
// T_hi, T = T_hi + T_lo is 2^(j/128) to 2^-106, |T_lo| <= 2^-53 T_hi):
//  - k is an integer near z 128/ln2 (the product rounded or not), so
//    |r| <= 2^-8.5 but for pow's z_l;
//  - r = (z_h - k step1) - k step_rest: k step1 and the difference are exact
//    (as below); k step_rest (|.| < 2^-25.9) and the representation of
//    step_rest lose below 2^-78, the last subtraction 2^-53 |r| <= 2^-61.5,
//    which is the relative error it causes in e^r;
//  - series truncated after r^6: below 2^-71; q in double, |r^2 q| <
//    2^-17.9, with a few roundings of 2^-53 and the rounding of T_hi r^2:
//    below 2^-68; T_lo r^2 q left out: below 2^-70;
//  - T_hi r: 2^-53 |T_hi r|, its sum with T_lo + T_lo r (whose roundings
//    are below 2^-105) and the sum with T_hi r^2 q: 2^-53 of at most
//    1.01 |T_hi r| each, each at most 2^-61.45 of T_hi;
//  - the last sum is exact;
//  - in the FMA variant mul_add rounds once where this counts two.
// Total below 4 * 2^-61.45 + 2^-67.4 < 2^-59.43 of T_hi, 2^-59.42 of the
// result; kExpFirstError = 2^-59.3 (0x1.a5p-60 > 2^-59.3). pow adds the
// low part z_l of its z = z_h + z_l (|z_l| < 2^-42) to z_h - k step1: one
// more rounding of 2^-53 |r|, 5 * 2^-61.45 + 2^-67.4 < 2^-59.1 in all
// (kExpFirstErrorWithLow = 2^-59).
//
// The FMA variant's first stage also recovers r's rounding error,
// rl = (a - r) - k step_rest in one fused multiply-add, a = z_h - k step1:
// a - r is exact (Sterbenz) when |a| >= 2^-24 > 2 |k step_rest|, and r's
// error below 2^-77 otherwise, so r + rl is exact to 2^-76 (with step_rest's
// own 2^-78.4), |rl| <= ulp(r)/2. Then T_hi rl + T_lo,
// T_lo r, T_hi r and the sum with T_hi r^2 q are one fused multiply-add
// each, the first two rounded below 2^-105 and the last two by 2^-61.45 of
// T_hi each; q ignores rl (2^-70) and rounds as above (2^-68), T_lo r^2 q
// is left out (2^-70), the series is truncated (2^-71). Total below
// 2 * 2^-61.45 + 2^-67.2 < 2^-60.42 of T_hi, 2^-60.41 of the result;
// kExpFirstError = 2^-60.3 (0x1.a5p-61). pow's z_l is added to a first, one
// more rounding of 2^-53 |r|: 3 * 2^-61.45 + 2^-67.2 < 2^-59.85 of the
// result (kExpFirstErrorWithLow = 0x1.2p-60 = 2^-59.83).
//
// Second stage: r = rh + rl, then e^r = 1 + r (1 + r (1/2 + r (1/6 +
// r u))) by Horner's scheme in double-double, u = 1/24 + r/120 + ... +
// r^4/8! in double from rh. Error budget (relative to the result):
//  - reduction: k step1 and k step2 are exact (35-bit parts, k < 2^18),
//    so is z_h - k step1 and its two_sum with k step2; ln2/128 is held to
//    123 bits, k step3 rounds below 2^-112, and the sum with pow's z_l
//    (|z_l| <= 2^-40, exp passes 0) below 2^-93: r is exact to 2^-92;
//  - series truncated after r^8: |r|^9/9! < 2^-94.6;
//  - u: one rounding of 2^-53 |u| (|u| < 2^-4.56) for its last sum, the
//    inner ones and 1/24's representation as much again, rl left out
//    below 2^-68.9: below 2^-56.5, times |r|^4 < 2^-33.8: 2^-90.3;
//  - eight double-double products and sums below 2^-102 each (dd_mul,
//    dd_add below), the final product with T included, and T's 2^-106.
// Total below 2^-92 + 2^-94.6 + 2^-90.3 + 2^-98.9 < 2^-89.7;
// kExpCoreError = 2^-85.
#include <cstdint>
#include <limits>

#include "variant.h"
#include "dd.h"
#include "exp_core.h"
#include "slow_path.h"
#include "stage_counts.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

namespace {

struct Dd {
  double hi, lo;  // normalised: |lo| <= ulp(hi) / 2
};

// a * b: of ah bh + ah bl + al bh, the first exact and the others below
// 2^-52 |ah bh| rounded, al bl (< 2^-106 |ab|) left out: relative error
// below 2^-102.
inline Dd dd_mul(Dd a, Dd b) {
  double p, e;
  two_prod(a.hi, b.hi, p, e);
  e = e + (a.hi * b.lo + a.lo * b.hi);
  Dd r;
  fast_two_sum(p, e, r.hi, r.lo);
  return r;
}

// a + b for |b| <= |a| / 2 (no cancellation): the high parts summed
// exactly, the low parts (below 2^-52 of the sum) rounded twice: relative
// error below 2^-102.
inline Dd dd_add(Dd a, Dd b) {
  double s, e;
  two_sum(a.hi, b.hi, s, e);
  e = e + (a.lo + b.lo);
  Dd r;
  fast_two_sum(s, e, r.hi, r.lo);
  return r;
}

// z - k ln2/128 = rh + rl (see the budget above), and k.
inline int reduce_exp(double zh, double zl, double& rh, double& rl) {
  constexpr double kShifter = 0x1.8p52;  // adding it rounds to an integer
  const ExpTables& t = tables().exp;
  const double kd = (zh * t.inv_step + kShifter) - kShifter;
  two_sum(zh - kd * t.step1, -(kd * t.step2), rh, rl);
  two_sum(rh, rl + (zl - kd * t.step3), rh, rl);
  return static_cast<int>(kd);
}

}  // namespace

double exp_first(double zh, double zl, int& scale, double& hi, double& lo) {
  exp_first_stage(zh, zl, scale, hi, lo);
  return hi * (zl == 0.0 ? kExpFirstError : kExpFirstErrorWithLow);
}

void exp_core(double zh, double zl, int& scale, double& hi, double& lo) {
  double rh, rl;
  const int k = reduce_exp(zh, zl, rh, rl);
  const int j = k & (ExpTables::kSize - 1);
  scale = (k - j) >> ExpTables::kBits;
  const double u =
      1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040 + rh * (1.0 / 40320))));
  const Dd r{rh, rl};
  const Dd sixth{0x1.5555555555555p-3, 0x1.5555555555555p-57};
  Dd p = dd_add(sixth, dd_mul(r, Dd{u, 0.0}));
  p = dd_add(Dd{0.5, 0.0}, dd_mul(r, p));
  p = dd_add(Dd{1.0, 0.0}, dd_mul(r, p));
  p = dd_add(Dd{1.0, 0.0}, dd_mul(r, p));
  const DoubleDouble& T = tables().exp.pow2[j];
  const Dd y = dd_mul(Dd{T.hi, T.lo}, p);
  hi = y.hi;
  lo = y.lo;
}

namespace {

// Apart from exp, so that the first stage needs no saved registers.
__attribute__((noinline)) double exp_outside_range(double x) {
  if (x != x) return x + x;
  if (x >= 709.79) return std::numeric_limits<double>::infinity();
  if (x < -746.0) return 0.0;
  return slow_exp(x);
}

__attribute__((noinline)) double exp_second_stage(double x) {
  count_second_stage();
  int scale;
  double hi, lo, y;
  exp_core(x, 0.0, scale, hi, lo);
  if (!rounds_surely(hi, lo, abs(hi) * kExpCoreError, y)) return slow_exp(x);
  return scale_result(y, scale);
}

}  // namespace

double exp(double x) {
  using namespace detail;
  // Below -708 the result is (nearly) subnormal and rounds a second time
  // when scaled; that narrow range goes to the exact path. -708 < x <
  // 709.79 by one comparison (NaN fails it). Tiny arguments need no test
  // of their own: r = x there and the first stage returns 1 or a neighbour.
  if (!(abs(x - 0.895) < 708.895)) return exp_outside_range(x);
  int scale;
  double hi, lo, y;
  exp_first_stage(x, 0.0, scale, hi, lo);
  if (!rounds_surely(hi, lo, hi * kExpFirstError, y)) return exp_second_stage(x);
  return scale_result(y, scale);
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
