// sin and cos: x = q pi/2 + r, then r = a + t with a = i/128 from a table
// of sin a and cos a in double-double and |t| <= 1/256, and
//   sin(a + t) = sin a + cos a * t + [sin a (cos t - 1) + cos a (sin t - t)]
//   cos(a + t) = cos a - sin a * t + [cos a (cos t - 1) - sin a (sin t - t)]
// with the products of the first line exact (Dekker).
//
// Error budget (relative to the result, which is at least half of the
// table's sine or cosine): cos t - 1 (< 2^-17) and sin t - t (< 2^-25) in
// double (Estrin's order; each bracket is its first term within 2^-12, so
// a few units of 2^-53 of the series), truncated below 2^-90; the products
// with them and the sums of the low part lose below 2^-67.3 in all.
// Bound used: 2^-65, plus the error of the reduction.
//
// That is the second stage. The first, in plain doubles, rounds cos a * t
// (or sin a * t) instead of taking it exactly: the error left out is at
// most 2^-53 of the rounded product q1, and the sums it took part in are
// gone, so its bound is 2^-65 |result| + 0x1.01p-53 |q1|. |q1| <= 2^-8, so
// for the cosine and for sines away from 0 this is near 2^-61 of the
// result; close to a small table point the product weighs more and the
// second stage decides more often. MPFR is the last resort.
#include <cstdint>

#include "variant.h"
#include "dd.h"
#include "slow_path.h"
#include "stage_counts.h"
#include "tables.h"
#include "trig_kernel.h"
#include "trig_reduction.h"
#include "trig_series.h"
#include "trig_steps.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {
namespace {

// Splits r (>= 0) into a table point i/128 and the rest t = th + tl.
int table_point(double rh, double& th) {
  const int i = static_cast<int>(rh * TrigTables::kSteps + 0.5);
  th = rh - i * (1.0 / TrigTables::kSteps);  // exact
  return i;
}

}  // namespace

namespace {

// What the sine and the cosine of one reduced argument share: the table
// point i / 128 and the rest past it.
struct TablePoint {
  int i;
  Rest<double> t;
};

// Inlined: returned through memory, the point costs a fifth of a call.
inline __attribute__((always_inline)) TablePoint table_point_of(double rh, double rl) {
  TablePoint p;
  double th;
  p.i = table_point(rh, th);
  p.t = rest_of(th, rl);
  return p;
}

// The same for the first stage, without the halves of th.
inline __attribute__((always_inline)) TablePoint table_point_first(double rh, double rl) {
  TablePoint p;
  double th;
  p.i = table_point(rh, th);
  p.t = rest_of_first(th, rl);
  return p;
}

// sin(a + t) and cos(a + t) are both rotations of the table's pair (see
// rotate). The pair is picked by index, not by a branch: the quadrant of a
// random argument is unpredictable, and a mispredicted branch costs as much
// as a fifth of the evaluation. Negating Q negates its products exactly, so
// each function gets the same bits as from a formula of its own.
inline __attribute__((always_inline)) Approx rotation_at_point(const TablePoint& p, bool cosine) {
  const TrigTables& tb = tables().trig;
  const DoubleDouble* const rows[2] = {tb.sin_at, tb.cos_at};
  const DoubleDouble& P = rows[cosine][p.i];
  const DoubleDouble& Q_row = rows[!cosine][p.i];
  const double q_hi = flip_sign_if(Q_row.hi, cosine), q_lo = flip_sign_if(Q_row.lo, cosine);
  Approx a;
  rotate(P.hi, P.lo, q_hi, q_lo, p.t, a.hi, a.lo);
  return a;
}

// rotation_at_point in the first stage.
inline __attribute__((always_inline)) FirstApprox rotation_first_at_point(const TablePoint& p,
                                                                          bool cosine) {
  const TrigTables& tb = tables().trig;
  const DoubleDouble* const rows[2] = {tb.sin_at, tb.cos_at};
  const DoubleDouble& P = rows[cosine][p.i];
  const DoubleDouble& Q_row = rows[!cosine][p.i];
  const double q_hi = flip_sign_if(Q_row.hi, cosine), q_lo = flip_sign_if(Q_row.lo, cosine);
  FirstApprox a;
  rotate_first(P.hi, P.lo, q_hi, q_lo, p.t, a.hi, a.lo, a.q1);
  return a;
}

inline double first_error(const FirstApprox& a, double reduction_error) {
  return abs(a.hi) * kKernelError + abs(a.q1) * kFirstProductError + reduction_error;
}

// Whether the result for x = quadrant * pi/2 + r is minus the kernel's value
// at |r|: quadrants 2 and 3 negate, and so does a negative r for a sine.
inline bool negated(int quadrant, bool r_negative) {
  return ((quadrant & 2) != 0) != ((quadrant & 1) == 0 && r_negative);
}

}  // namespace

Approx sin_kernel(double rh, double rl) { return rotation_at_point(table_point_of(rh, rl), false); }

Approx cos_kernel(double rh, double rl) { return rotation_at_point(table_point_of(rh, rl), true); }

FirstApprox sin_kernel_first(double rh, double rl) {
  return rotation_first_at_point(table_point_first(rh, rl), false);
}

FirstApprox cos_kernel_first(double rh, double rl) {
  return rotation_first_at_point(table_point_first(rh, rl), true);
}

namespace {

// The second stage for |r| = rh + rl; apart, so that the first stage needs
// no saved registers.
__attribute__((noinline)) bool second_stage(double rh, double rl, bool cosine, double reduction_error,
                                            double& y) {
  count_second_stage();
  const Approx a = rotation_at_point(table_point_of(rh, rl), cosine);
  return rounds_surely(a.hi, a.lo, abs(a.hi) * kKernelError + reduction_error, y);
}

// sin(x) where x = quadrant * pi/2 + r: sin r, cos r, -sin r, -cos r. The
// kernels take |r|; sin r then takes the sign of r. No branch depends on
// the quadrant or the sign (see rotation_at_point).
inline __attribute__((always_inline)) bool sin_of_reduced(const Reduced& r, int quadrant, double& y) {
  const bool cosine = (quadrant & 1) != 0;
  const bool r_negative = r.hi < 0;
  const double rh = abs(r.hi), rl = flip_sign_if(r.lo, r_negative);
  const FirstApprox f = rotation_first_at_point(table_point_first(rh, rl), cosine);
  if (!rounds_surely(f.hi, f.lo, first_error(f, r.error), y) &&
      !second_stage(rh, rl, cosine, r.error, y))
    return false;
  y = flip_sign_if(y, negated(quadrant, r_negative));
  return true;
}

// sin x and cos x by the quadrant and a point of the quarter turn, through
// every stage: for large arguments, and where the steps of pi/128 could not
// round. Apart, so that the common path needs no saved registers.
__attribute__((noinline)) double sin_by_quarter_turns(double x) {
  const Reduced r = reduce_quarter_turns(x);
  double y;
  if (!sin_of_reduced(r, r.quadrant, y)) return slow_sin(x);
  return y;
}

__attribute__((noinline)) double cos_by_quarter_turns(double x) {
  const Reduced r = reduce_quarter_turns(x);
  double y;
  if (!sin_of_reduced(r, r.quadrant + 1, y)) return slow_cos(x);
  return y;
}

// sin x (offset 0) or cos x (offset 64) once the first stage by steps
// could not round it: the second stage by the same steps, else the quarter
// turns (whose own stages then decide). Apart, so that the first stage
// needs no saved registers.
__attribute__((noinline)) double sin_past_first_stage(double x, unsigned offset) {
  double y;
  if (abs(x) < kStepLimit) {
    count_second_stage();
    if (sin_by_steps_second(x, offset, y)) return y;
  }
  return offset == 0 ? sin_by_quarter_turns(x) : cos_by_quarter_turns(x);
}

}  // namespace

double sin(double x) {
  using namespace detail;
  const double ax = abs(x);
  if (ax < 0x1p-26) return x;  // sin x rounds to x: x^3/6 is below half an ulp
  if (!(ax <= 1.7976931348623157e308)) return x - x;  // NaN stays, infinities give NaN
  double y;
  if (ax < kStepLimit && sin_by_steps(x, 0, y)) return y;
  return sin_past_first_stage(x, 0);
}

double cos(double x) {
  using namespace detail;
  const double ax = abs(x);
  if (ax < 0x1p-27) return 1.0;  // x^2/2 is below half an ulp of 1
  if (!(ax <= 1.7976931348623157e308)) return x - x;
  double y;
  if (ax < kStepLimit && sin_by_steps(x, 64, y)) return y;
  return sin_past_first_stage(x, 64);
}

// sincos once the first stage could not round sin x or cos x: both again,
// each through as many stages as it needs. Apart, so that the first stage
// needs no saved registers.
static __attribute__((noinline)) void sincos_stage_by_stage(double x, const Reduced& r, double& s, double& c) {
  const bool r_negative = r.hi < 0;
  const double rh = abs(r.hi), rl = flip_sign_if(r.lo, r_negative);
  const TablePoint p = table_point_first(rh, rl);
  const FirstApprox sin_r = rotation_first_at_point(p, false), cos_r = rotation_first_at_point(p, true);
  // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x: the next quadrant.
  for (int k = 0; k < 2; ++k) {
    const int quadrant = r.quadrant + k;
    const bool use_cos = (quadrant & 1) != 0;
    const FirstApprox& f = use_cos ? cos_r : sin_r;
    double y;
    if (rounds_surely(f.hi, f.lo, first_error(f, r.error), y) ||
        second_stage(rh, rl, use_cos, r.error, y)) {
      y = flip_sign_if(y, negated(quadrant, r_negative));
    } else {
      y = k == 0 ? slow_sin(x) : slow_cos(x);
    }
    (k == 0 ? s : c) = y;
  }
}

// sincos by the quadrant and a point of the quarter turn (see
// sin_by_quarter_turns).
static __attribute__((noinline)) void sincos_by_quarter_turns(double x, double& s, double& c) {
  const Reduced r = reduce_quarter_turns(x);
  // sin and cos of |r|; sin r takes the sign of r.
  const bool r_negative = r.hi < 0;
  const double rh = abs(r.hi), rl = flip_sign_if(r.lo, r_negative);
  const TablePoint p = table_point_first(rh, rl);
  const FirstApprox sin_r = rotation_first_at_point(p, false), cos_r = rotation_first_at_point(p, true);
  // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x: the next
  // quadrant. Chosen by selects, not branches (see rotation_at_point).
  const bool odd = (r.quadrant & 1) != 0;
  const FirstApprox for_sin = {odd ? cos_r.hi : sin_r.hi, odd ? cos_r.lo : sin_r.lo, odd ? cos_r.q1 : sin_r.q1};
  const FirstApprox for_cos = {odd ? sin_r.hi : cos_r.hi, odd ? sin_r.lo : cos_r.lo, odd ? sin_r.q1 : cos_r.q1};
  double ys, yc;
  const bool sure_sin = rounds_surely(for_sin.hi, for_sin.lo, first_error(for_sin, r.error), ys);
  const bool sure_cos = rounds_surely(for_cos.hi, for_cos.lo, first_error(for_cos, r.error), yc);
  if (!(sure_sin && sure_cos)) return sincos_stage_by_stage(x, r, s, c);
  s = flip_sign_if(ys, negated(r.quadrant, r_negative));
  c = flip_sign_if(yc, negated(r.quadrant + 1, r_negative));
}

double sin_steps_first(double x, unsigned offset, double& hi, double& lo) {
  const TrigTables& t = tables().trig;
  StepReduced r;
  if (!reduce_steps(x, t, r)) return -1.0;
  return rotate_step(step_sine(t, r.j + offset), step_sine(t, r.j + offset + 64), r, step_series(r.yh), hi,
                     lo);
}

double sincos_steps_first(double x, double& sin_hi, double& sin_lo, double& cos_hi, double& cos_lo,
                          double& cos_bound) {
  const TrigTables& t = tables().trig;
  StepReduced r;
  if (!reduce_steps(x, t, r)) return -1.0;
  const StepSeries series = step_series(r.yh);
  const DoubleDouble& S = step_sine(t, r.j);
  const DoubleDouble& C = step_sine(t, r.j + 64);
  cos_bound = rotate_step(C, DoubleDouble{-S.hi, -S.lo}, r, series, cos_hi, cos_lo);
  return rotate_step(S, C, r, series, sin_hi, sin_lo);
}

// The results of sincos that its first stage could not round (bit 0 of
// rounded: sin x done, bit 1: cos x done), each as sin and cos take them.
static __attribute__((noinline)) void sincos_past_first_stage(double x, unsigned rounded, double& s,
                                                               double& c) {
  if (!(rounded & 1)) s = sin_past_first_stage(x, 0);
  if (!(rounded & 2)) c = sin_past_first_stage(x, 64);
}

double sin_steps_second(double x, unsigned offset, double& hi, double& lo) {
  const TrigTables& t = tables().trig;
  StepReduced r;
  if (!reduce_steps(x, t, r)) return -1.0;
  return rotate_step_second(step_sine(t, r.j + offset), step_sine(t, r.j + offset + 64), r, hi, lo);
}

void sincos(double x, double& s, double& c) {
  using namespace detail;
  const double ax = abs(x);
  if (ax < 0x1p-27) {  // as sin and cos above
    s = x;
    c = 1.0;
    return;
  }
  if (!(ax <= 1.7976931348623157e308)) {
    s = c = x - x;
    return;
  }
  if (!(ax < kStepLimit)) return sincos_by_quarter_turns(x, s, c);
  const unsigned rounded = sincos_by_steps(x, s, c);
  if (rounded == 3) return;
  sincos_past_first_stage(x, rounded, s, c);
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
