// sin and cos: x = q pi/2 + r, then r = a + t with a = i/128 from a table
// of sin a and cos a in double-double and |t| <= 1/256, and
//   sin(a + t) = sin a + cos a * t + [sin a (cos t - 1) + cos a (sin t - t)]
//   cos(a + t) = cos a - sin a * t + [cos a (cos t - 1) - sin a (sin t - t)]
// with the products of the first line exact (Dekker).
//
// Error budget (relative to the result, which is at least half of the
// table's sine or cosine): cos t - 1 (< 2^-17) and sin t - t (< 2^-25) in
// double, series truncated below 2^-90; the products with them and the sums
// of the low part lose below 2^-67.3 in all. Bound used: 2^-65, plus the
// error of the reduction.
#include <cstdint>

#include "crmath.h"
#include "dd.h"
#include "slow_path.h"
#include "tables.h"
#include "trig_kernel.h"
#include "trig_reduction.h"

namespace crmath {
namespace detail {
namespace {

// Splits r (>= 0) into a table point i/128 and the rest t = th + tl.
int table_point(double rh, double& th) {
  const int i = static_cast<int>(rh * TrigTables::kSteps + 0.5);
  th = rh - i * (1.0 / TrigTables::kSteps);  // exact
  return i;
}

double cos_t_minus_one(double t2) {
  return t2 * (-0.5 + t2 * (1.0 / 24 + t2 * (-1.0 / 720 + t2 * (1.0 / 40320))));
}

double sin_t_minus_t(double th, double t2) {
  return th * t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040)));
}

}  // namespace

Approx sin_kernel(double rh, double rl) {
  const TrigTables& tb = tables().trig;
  double th;
  const int i = table_point(rh, th);
  const double tl = rl, t2 = th * th;
  const DoubleDouble& S = tb.sin_at[i];
  const DoubleDouble& C = tb.cos_at[i];
  double q1, q2, s1, s2;
  two_prod(C.hi, th, q1, q2);
  fast_two_sum(S.hi, q1, s1, s2);
  const double small = s2 + q2 + S.lo + C.lo * th + C.hi * tl - S.hi * th * tl;
  const double low = small + S.hi * cos_t_minus_one(t2) + C.hi * sin_t_minus_t(th, t2);
  Approx a;
  fast_two_sum(s1, low, a.hi, a.lo);
  return a;
}

Approx cos_kernel(double rh, double rl) {
  const TrigTables& tb = tables().trig;
  double th;
  const int i = table_point(rh, th);
  const double tl = rl, t2 = th * th;
  const DoubleDouble& S = tb.sin_at[i];
  const DoubleDouble& C = tb.cos_at[i];
  double q1, q2, s1, s2;
  two_prod(S.hi, th, q1, q2);
  fast_two_sum(C.hi, -q1, s1, s2);
  const double small = s2 - q2 + C.lo - S.lo * th - S.hi * tl - C.hi * th * tl;
  const double low = small + C.hi * cos_t_minus_one(t2) - S.hi * sin_t_minus_t(th, t2);
  Approx a;
  fast_two_sum(s1, low, a.hi, a.lo);
  return a;
}

namespace {

// sin(x) where x = quadrant * pi/2 + r: sin r, cos r, -sin r, -cos r.
bool sin_of_reduced(const Reduced& r, int quadrant, double& y) {
  double rh = r.hi, rl = r.lo;
  bool negate = (quadrant & 2) != 0;
  Approx a;
  if (quadrant & 1) {
    a = cos_kernel(abs(rh), rh < 0 ? -rl : rl);
  } else {
    if (rh < 0) {
      rh = -rh;
      rl = -rl;
      negate = !negate;
    }
    a = sin_kernel(rh, rl);
  }
  if (!rounds_surely(a.hi, a.lo, abs(a.hi) * kKernelError + r.error, y)) return false;
  if (negate) y = -y;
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

}  // namespace crmath
