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
#include <cstdint>

#include "crmath.h"
#include "dd.h"
#include "slow_path.h"
#include "tables.h"
#include "trig_kernel.h"
#include "trig_reduction.h"
#include "trig_series.h"

namespace crmath {
namespace detail {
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
// point, the rest t and its series.
struct TablePoint {
  int i;                            // the table point is i / 128
  double th, tl, th_high, th_low;   // t = th + tl; th in Veltkamp halves
  double cos_t_minus_one, sin_t_minus_t;
};

// Inlined: returned through memory, the point costs a fifth of a call.
inline __attribute__((always_inline)) TablePoint table_point_of(double rh, double rl) {
  TablePoint p;
  p.i = table_point(rh, p.th);
  p.tl = rl;
  split(p.th, p.th_high, p.th_low);
  const double t2 = p.th * p.th;
  const double t4 = t2 * t2;
  p.cos_t_minus_one = cos_t_minus_one(t2, t4);
  p.sin_t_minus_t = sin_t_minus_t(p.th, t2, t4);
  return p;
}

// sin(a + t) and cos(a + t) are both P + Q t + [P (cos t - 1) + Q (sin t - t)],
// with (P, Q) = (sin a, cos a) for the sine and (cos a, -sin a) for the
// cosine. The pair is picked by index, not by a branch: the quadrant of a
// random argument is unpredictable, and a mispredicted branch costs as much
// as a fifth of the evaluation. Negating Q negates its products exactly, so
// each function gets the same bits as from a formula of its own.
inline __attribute__((always_inline)) Approx rotation_at_point(const TablePoint& p, bool cosine) {
  const TrigTables& tb = tables().trig;
  const DoubleDouble* const rows[2] = {tb.sin_at, tb.cos_at};
  const DoubleDouble& P = rows[cosine][p.i];
  const DoubleDouble& Q_row = rows[!cosine][p.i];
  const double q_hi = flip_sign_if(Q_row.hi, cosine), q_lo = flip_sign_if(Q_row.lo, cosine);
  double q1, q2, s1, s2;
  two_prod_split(p.th, p.th_high, p.th_low, q_hi, q1, q2);
  fast_two_sum(P.hi, q1, s1, s2);
  // The low part summed as a tree, the terms ready first (the table's low
  // parts and tl) apart from those ready last (the exact sum's error and
  // the series): a shorter chain of dependent sums. Any order of these
  // sums loses at most a few units of 2^-53 of their magnitudes, which
  // the error budget counts.
  const double early = (P.lo + q_lo * p.th) + (q_hi * p.tl - P.hi * p.th * p.tl);
  const double series = P.hi * p.cos_t_minus_one + q_hi * p.sin_t_minus_t;
  const double low = ((s2 + q2) + early) + series;
  Approx a;
  fast_two_sum(s1, low, a.hi, a.lo);
  return a;
}

}  // namespace

Approx sin_kernel(double rh, double rl) { return rotation_at_point(table_point_of(rh, rl), false); }

Approx cos_kernel(double rh, double rl) { return rotation_at_point(table_point_of(rh, rl), true); }

namespace {

// sin(x) where x = quadrant * pi/2 + r: sin r, cos r, -sin r, -cos r. The
// kernels take |r|; sin r then takes the sign of r. No branch depends on
// the quadrant or the sign (see rotation_at_point).
bool sin_of_reduced(const Reduced& r, int quadrant, double& y) {
  const bool cosine = (quadrant & 1) != 0;
  const bool r_negative = r.hi < 0;
  const double rh = abs(r.hi), rl = flip_sign_if(r.lo, r_negative);
  const Approx a = rotation_at_point(table_point_of(rh, rl), cosine);
  if (!rounds_surely(a.hi, a.lo, abs(a.hi) * kKernelError + r.error, y)) return false;
  y = flip_sign_if(y, ((quadrant & 2) != 0) != (!cosine && r_negative));
  return true;
}

}  // namespace
}  // namespace detail

double sin(double x) {
  using namespace detail;
  const double ax = abs(x);
  if (ax < 0x1p-26) return x;  // sin x rounds to x: x^3/6 is below half an ulp
  if (!(ax <= 1.7976931348623157e308)) return x - x;  // NaN stays, infinities give NaN
  const Reduced r = reduce_quarter_turns(x);
  double y;
  if (!sin_of_reduced(r, r.quadrant, y)) return slow_sin(x);
  return y;
}

double cos(double x) {
  using namespace detail;
  const double ax = abs(x);
  if (ax < 0x1p-27) return 1.0;  // x^2/2 is below half an ulp of 1
  if (!(ax <= 1.7976931348623157e308)) return x - x;
  const Reduced r = reduce_quarter_turns(x);
  double y;
  if (!sin_of_reduced(r, r.quadrant + 1, y)) return slow_cos(x);
  return y;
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
  const Reduced r = reduce_quarter_turns(x);
  // sin and cos of |r|; sin r takes the sign of r.
  const double rh = abs(r.hi), rl = r.hi < 0 ? -r.lo : r.lo;
  const TablePoint p = table_point_of(rh, rl);
  const Approx sin_r = rotation_at_point(p, false), cos_r = rotation_at_point(p, true);
  const bool r_negative = r.hi < 0;
  // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x: the next quadrant.
  for (int k = 0; k < 2; ++k) {
    const int quadrant = r.quadrant + k;
    const bool use_cos = (quadrant & 1) != 0;
    const Approx& a = use_cos ? cos_r : sin_r;
    bool negate = (quadrant & 2) != 0;
    if (!use_cos && r_negative) negate = !negate;
    double y;
    if (rounds_surely(a.hi, a.lo, abs(a.hi) * kKernelError + r.error, y)) {
      y = negate ? -y : y;
    } else {
      y = k == 0 ? slow_sin(x) : slow_cos(x);
    }
    (k == 0 ? s : c) = y;
  }
}

}  // namespace crmath
