// The first stage of sin and cos for |x| < 2^19, by steps of pi/128:
// x = k pi/128 + y, |y| <= pi/256, and with S = sin(k pi/128) and
// C = cos(k pi/128) from one table (entry k mod 256, and k + 64),
//   sin x = S + C y + [S (cos y - 1) + C (sin y - y)].
// One reduction and one table point, where the second stage (sincos.cpp)
// takes two: the quadrant, then a point of the quarter turn.
//
// Reduction: x - k P1 is exact (P1 of 27 bits and k < 2^25 in the generic
// variant; P1 of 53 bits by a fused multiply-add, the result a multiple of
// 2^-59 below 2^-6, in the FMA variant), k P2 is exact (split or fused),
// and y = yh + yl is left with an error below |k| 2^-115 + 2^-104 |yh|.
// Where |yh| < 2^-30 (x within 2^-30 of a step) the stage gives up, so that
// |yl| <= 2^-52 |yh| and the sums below are exact where they say so; the
// series are taken at yh, with yl in their first-order term only.
//
// Error budget, for |y| <= 2^-6.35: cos y - 1 to y^8 and sin y - y to y^7
// (left out: 2^-85 |S| and 2^-69.3 |y|); evaluating them costs 3 and 5
// roundings (2^-65.1 |S| and 2^-66 |y|), their products and the last sum
// one each (2^-66.7 |S|, 2^-68.3 |y|), the table's low part times
// cos y - 1, left out, 2^-66.7 |S|, and yl in sin y - y, left out,
// 2^-65.7 |y|. In all below 2^-64.1 |S| + 2^-64.5 |y|; the bound used is
// 2^-63 (|S| + |yh|) plus the reduction's error.
#ifndef CRMATH_TRIG_STEPS_H
#define CRMATH_TRIG_STEPS_H

#include "variant.h"

#include <cstdint>

#include "dd.h"
#include "tables.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

constexpr double kStepLimit = 0x1p19;  // k < 2^25

struct StepReduced {
  double yh, yl;  // y ~ yh + yl, |yl| <= 2^-52 |yh| where |yh| >= 2^-30
  double kd;      // k
  unsigned j;     // k mod 256, the table entry of sin(k pi/128)
};

// False where x lies too near a step for this stage (|yh| < 2^-30).
inline bool reduce_steps(double x, const TrigTables& t, StepReduced& r) {
  constexpr double kShifter = 0x1.8p52;  // adding it rounds to an integer
  const double shifted = x * t.steps_per_radian + kShifter;
  const double kd = shifted - kShifter;
  double e;
#ifdef __FMA__
  const double a = fused_multiply_add(-kd, t.fused_step1, x);
  const double b = kd * t.fused_step2;
  const double be = fused_multiply_add(kd, t.fused_step2, -b);
  fast_two_sum(a, -b, r.yh, e);  // |a| >= |b| wherever |yh| >= 2^-30
  r.yl = (e - be) - kd * t.fused_step3;
#else
  // k P3 may be far above the error of the sum: normalised again, or
  // sin y - y at yh alone would miss (cos y - 1) yl.
  const double a = x - kd * t.step1;
  double h;
  two_sum(a, -(kd * t.step2), h, e);
  fast_two_sum(h, e - kd * t.step3, r.yh, r.yl);  // |h| >= |yl| wherever |yh| >= 2^-30
#endif
  r.kd = kd;
  r.j = static_cast<unsigned>(bits_of(shifted));
  return abs(r.yh) >= 0x1p-30;
}

// cos y - 1 and sin y - y at yh, by Estrin's scheme.
struct StepSeries {
  double cos_minus_one, sin_minus_y;
};

inline StepSeries step_series(double y) {
  const double y2 = y * y;
  const double y4 = y2 * y2;
  StepSeries s;
  s.cos_minus_one = y2 * (mul_add(y2, 1.0 / 24, -0.5) + y4 * mul_add(y2, 1.0 / 40320, -1.0 / 720));
  s.sin_minus_y = (y * y2) * (mul_add(y2, 1.0 / 120, -1.0 / 6) + y4 * (-1.0 / 5040));
  return s;
}

// S + C y + [S (cos y - 1) + C (sin y - y)] in hi + lo (normalised), and
// its error bound. |S.hi| >= sin(pi/128) > |C y| unless S is 0, so the
// first sum is exact; the terms of the low part are added smallest first.
inline double rotate_step(const DoubleDouble& S, const DoubleDouble& C, const StepReduced& r,
                          const StepSeries& series, double& hi, double& lo) {
  double p, pe, s, se;
  two_prod(C.hi, r.yh, p, pe);
  fast_two_sum(S.hi, p, s, se);
  const double small = (se + pe) + (S.lo + C.lo * r.yh);
  const double middle = r.yl * (C.hi - S.hi * r.yh) + C.hi * series.sin_minus_y;
  const double low = (small + middle) + S.hi * series.cos_minus_one;
  fast_two_sum(s, low, hi, lo);
  return 0x1p-63 * (abs(S.hi) + abs(r.yh)) + abs(r.kd) * 0x1p-110;
}

// The table's sine at step j + offset: offset 0 for sin x, 64 for cos x
// (cos x = sin(x + pi/2)), and the cosine there, 64 steps on.
inline const DoubleDouble& step_sine(const TrigTables& t, unsigned j) { return t.sin_step[j & 255]; }

// sin x (offset 0) or cos x (offset 64) for |x| < kStepLimit, where the
// stage can round it.
inline bool sin_by_steps(double x, unsigned offset, double& y) {
  const TrigTables& t = tables().trig;
  StepReduced r;
  if (!reduce_steps(x, t, r)) return false;
  double hi, lo;
  const double err = rotate_step(step_sine(t, r.j + offset), step_sine(t, r.j + offset + 64), r,
                                 step_series(r.yh), hi, lo);
  return rounds_surely(hi, lo, err, y);
}

// sin x and cos x at once: one reduction, one pair of table entries, one
// pair of series; cos x = C cos y - S sin y, the same rotation. Returns
// which it rounded: bit 0 sin x, bit 1 cos x.
inline unsigned sincos_by_steps(double x, double& s, double& c) {
  const TrigTables& t = tables().trig;
  StepReduced r;
  if (!reduce_steps(x, t, r)) return 0;
  const StepSeries series = step_series(r.yh);
  const DoubleDouble& S = step_sine(t, r.j);
  const DoubleDouble& C = step_sine(t, r.j + 64);
  const DoubleDouble minus_S = {-S.hi, -S.lo};
  double sh, sl, ch, cl;
  const double sin_error = rotate_step(S, C, r, series, sh, sl);
  const double cos_error = rotate_step(C, minus_S, r, series, ch, cl);
  return static_cast<unsigned>(rounds_surely(sh, sl, sin_error, s)) |
         static_cast<unsigned>(rounds_surely(ch, cl, cos_error, c)) << 1;
}

// The second stage by the same steps, in double-double: the same formula
// with S, C, y, cos y - 1 and sin y - y each as a pair. cos y - 1 =
// -y^2/2 + y^4 c(y^2) and sin y - y = y^3 s(y^2), with c in double and s's
// leading -1/6 as a pair; the series are cut after y^10 and y^9 (2^-105 |S|
// and 2^-88.7 |y| left out). y^4 c in double loses 2^-81.3 |S|; each of
// the dozen products and sums of pairs below 2^-100 of its size. In all
// below 2^-80.5 (|S| + |y|); the bound used is 2^-78 (|S| + |yh|) plus the
// reduction's error, so that MPFR is all but never needed.
struct Pair {
  double hi, lo;  // normalised
};

// a * b to 2^-102, a.lo b.lo left out.
inline Pair pair_mul(Pair a, Pair b) {
  double p, e;
  two_prod(a.hi, b.hi, p, e);
  Pair r;
  fast_two_sum(p, e + (a.hi * b.lo + a.lo * b.hi), r.hi, r.lo);
  return r;
}

// a + b where |a| >= |b| or a is 0, to 2^-102 of the sum's size.
inline Pair pair_add_smaller(Pair a, Pair b) {
  double s, e;
  fast_two_sum(a.hi, b.hi, s, e);
  Pair r;
  fast_two_sum(s, e + (a.lo + b.lo), r.hi, r.lo);
  return r;
}

inline double rotate_step_second(const DoubleDouble& S, const DoubleDouble& C, const StepReduced& r,
                                 double& hi, double& lo) {
  const Pair y = {r.yh, r.yl};
  double a, ae;
  two_prod(r.yh, r.yh, a, ae);
  Pair y2;
  fast_two_sum(a, ae + 2.0 * r.yh * r.yl, y2.hi, y2.lo);
  const double w = y2.hi;
  const double c = 1.0 / 24 + w * (-1.0 / 720 + w * (1.0 / 40320 + w * (-1.0 / 3628800)));
  // cos y - 1 = -y^2/2 + y^4 c: -y^2/2 is exact, y^4 c far below it.
  const Pair cos_minus_one = pair_add_smaller(Pair{-0.5 * y2.hi, -0.5 * y2.lo}, Pair{(w * w) * c, 0.0});
  // s = -1/6 + y^2/120 - ...: -1/6 as a pair, the rest in double.
  constexpr double kSixthHi = -0x1.5555555555555p-3, kSixthLo = -0x1.5555555555555p-57;
  const double rest = w * (1.0 / 120 + w * (-1.0 / 5040 + w * (1.0 / 362880)));
  Pair sixth_plus_rest;
  fast_two_sum(kSixthHi, kSixthLo + rest, sixth_plus_rest.hi, sixth_plus_rest.lo);
  const Pair sin_minus_y = pair_mul(pair_mul(y, y2), sixth_plus_rest);
  const Pair sin_y = pair_add_smaller(y, sin_minus_y);
  const Pair s = {S.hi, S.lo}, c_pair = {C.hi, C.lo};
  // S + C sin y: |S| > |C sin y| unless S is 0; then S (cos y - 1), far smaller.
  const Pair first = pair_add_smaller(s, pair_mul(c_pair, sin_y));
  const Pair total = pair_add_smaller(first, pair_mul(s, cos_minus_one));
  hi = total.hi;
  lo = total.lo;
  return 0x1p-78 * (abs(S.hi) + abs(r.yh)) + abs(r.kd) * 0x1p-110;
}

// sin x (offset 0) or cos x (offset 64) by the second stage, where it can
// round it.
inline bool sin_by_steps_second(double x, unsigned offset, double& y) {
  const TrigTables& t = tables().trig;
  StepReduced r;
  if (!reduce_steps(x, t, r)) return false;
  double hi, lo;
  const double err = rotate_step_second(step_sine(t, r.j + offset), step_sine(t, r.j + offset + 64), r, hi, lo);
  return rounds_surely(hi, lo, err, y);
}

// The stage's approximations and bounds, for the test of its error bound
// (sincos.cpp): sin x (offset 0) or cos x (offset 64) as sin and cos use
// it, and both as sincos does. The bound is negative where the stage gives
// up.
double sin_steps_first(double x, unsigned offset, double& hi, double& lo);
double sincos_steps_first(double x, double& sin_hi, double& sin_lo, double& cos_hi, double& cos_lo,
                          double& cos_bound);
double sin_steps_second(double x, unsigned offset, double& hi, double& lo);

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
