// The evaluations of e^z shared by exp and pow.
#ifndef CRMATH_EXP_CORE_H
#define CRMATH_EXP_CORE_H

#include "variant.h"

#include "dd.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

// The first stage of exp, in plain doubles: e^(zh + zl) ~ (hi + lo) *
// 2^scale, normalised, within kExpFirstError * hi when zl is 0 and
// kExpFirstErrorWithLow * hi when |zl| <= 2^-42, for -746 < zh < 709.8
// (the analyses of both variants are in exp.cpp). Inline: exp and pow are
// its callers.
#ifdef __FMA__
constexpr double kExpFirstError = 0x1.a5p-61;
constexpr double kExpFirstErrorWithLow = 0x1.2p-60;
#else
constexpr double kExpFirstError = 0x1.a5p-60;
constexpr double kExpFirstErrorWithLow = 0x1p-59;
#endif
inline __attribute__((always_inline)) void exp_first_stage(double zh, double zl, int& scale,
                                                           double& hi, double& lo) {
  constexpr double kShifter = 0x1.8p52;  // adding it rounds to an integer
  const ExpTables& t = tables().exp;
  const double kd = mul_add(zh, t.inv_step, kShifter) - kShifter;
  const int k = static_cast<int>(kd);
  double a = zh - kd * t.step1;  // exact
  if (zl != 0.0) a = a + zl;     // pow's low part; exp's 0 takes no time
#ifdef __FMA__
  // r + rl: the fused reduction's rounding error, recovered beside it.
  const double r = fused_multiply_add(-kd, t.step_rest, a);
  const double rl = fused_multiply_add(-kd, t.step_rest, a - r);
#else
  const double r = a - kd * t.step_rest;
#endif
  const int j = k & (ExpTables::kSize - 1);
  scale = (k - j) >> ExpTables::kBits;  // exact: k - j is a multiple of 128
  // Estrin's scheme: shorter chains of dependent operations than Horner's.
  const double r2 = r * r;
  const double q = mul_add(r2, mul_add(r2, 1.0 / 720, mul_add(r, 1.0 / 120, 1.0 / 24)),
                             mul_add(r, 1.0 / 6, 0.5));
  // T e^r - T_hi = T_lo + T r + T_hi r^2 q (q = (e^r - 1 - r) / r^2), the
  // products side by side; T_lo r^2 q (< 2^-70 T_hi) left out.
  const DoubleDouble& T = t.pow2[j];
#ifdef __FMA__
  const double linear =
      fused_multiply_add(T.hi, r, fused_multiply_add(T.lo, r, fused_multiply_add(T.hi, rl, T.lo)));
#else
  const double linear = T.hi * r + (T.lo + T.lo * r);
#endif
  fast_two_sum(T.hi, mul_add(T.hi * r2, q, linear), hi, lo);
}

// The same, not inline, for the error-bound test: returns the bound, as
// an absolute error.
double exp_first(double zh, double zl, int& scale, double& hi, double& lo);

// The second stage, in double-double throughout: e^(zh + zl) ~ (hi + lo) *
// 2^scale, normalised, within kExpCoreError * |hi|, for |zh| <= 746 and
// |zl| <= 2^-40.
constexpr double kExpCoreError = 0x1p-85;
void exp_core(double zh, double zl, int& scale, double& hi, double& lo);

// y * 2^scale for -1022 <= scale <= 1024, with y in [0.5, 2] correctly
// rounded: exact but for overflow.
inline double scale_result(double y, int scale) {
  if (scale > 1023) return y * pow2(1023) * 2.0;
  return y * pow2(scale);
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
