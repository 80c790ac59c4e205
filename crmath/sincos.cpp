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

// Whether the result for x = quadrant * pi/2 + r is minus the kernel's value
// at |r|: quadrants 2 and 3 negate, and so does a negative r for a sine.
inline bool negated(int quadrant, bool r_negative) {
  return ((quadrant & 2) != 0) != ((quadrant & 1) == 0 && r_negative);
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
  y = flip_sign_if(y, negated(quadrant, r_negative));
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
  const bool r_negative = r.hi < 0;
  const double rh = abs(r.hi), rl = flip_sign_if(r.lo, r_negative);
  const TablePoint p = table_point_of(rh, rl);
  const Approx sin_r = rotation_at_point(p, false), cos_r = rotation_at_point(p, true);
  // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x: the next quadrant.
  for (int k = 0; k < 2; ++k) {
    const int quadrant = r.quadrant + k;
    const bool use_cos = (quadrant & 1) != 0;
    const Approx& a = use_cos ? cos_r : sin_r;
    double y;
    if (rounds_surely(a.hi, a.lo, abs(a.hi) * kKernelError + r.error, y)) {
      y = flip_sign_if(y, negated(quadrant, r_negative));
    } else {
      y = k == 0 ? slow_sin(x) : slow_cos(x);
    }
    (k == 0 ? s : c) = y;
  }
}

}  // namespace crmath
