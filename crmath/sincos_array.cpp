// sin and cos of many arguments, four at a time: one reduction, one table
// point and the two rotations of trig_lanes.h per argument. Arguments
// outside 2^-26 <= |x| < 2^19 and lanes where either rounding test fails go
// to the scalar sincos, so every result is the correctly rounded one.
#include "variant.h"
#include "lanes.h"
#include "tables.h"
#include "trig_lanes.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {
namespace {

// sin x and cos x of four arguments; true lanes rounded both surely. The
// kernel's sine and cosine at |r| serve both: sin x is the cosine's in odd
// quadrants, cos x the sine's (cos x is sin x one quadrant on).
inline __attribute__((always_inline)) IntLanes sincos_lanes(Lanes x, const TrigTables& t, Lanes& s,
                                                          Lanes& c) {
  const ReducedLanes r = reduce_lanes(x, t);
  const PointLanes p = point_lanes(r);
  Lanes sin_hi, sin_lo, cos_hi, cos_lo;
  const Lanes sin_err = rotation_lanes(p, BitLanes{}, r.error, sin_hi, sin_lo);
  const Lanes cos_err = rotation_lanes(p, ~BitLanes{}, r.error, cos_hi, cos_lo);
  const IntLanes odd = signed_of(BitLanes{} - (r.quadrant & 1));
  Lanes ys, yc;
  const IntLanes sure_s = rounds_surely(odd ? cos_hi : sin_hi, odd ? cos_lo : sin_lo,
                                        odd ? cos_err : sin_err, ys);
  const IntLanes sure_c = rounds_surely(odd ? sin_hi : cos_hi, odd ? sin_lo : cos_lo,
                                        odd ? sin_err : cos_err, yc);
  s = flip_sign_where(ys, negated_lanes(r.quadrant, p.r_negative));
  c = flip_sign_where(yc, negated_lanes(r.quadrant + 1, p.r_negative));
  return sure_s & sure_c;
}

// The scalar sincos of lane j.
void sincos_lane(Lanes x, int j, Lanes& s, Lanes& c) {
  double sj, cj;
  sincos(x[j], sj, cj);
  s[j] = sj;
  c[j] = cj;
}

}  // namespace

void sincos_array(const double* x, double* s, double* c, int n) {
  using namespace detail;
  const TrigTables& t = tables().trig;
  int k = 0;
  for (; k + kLanes <= n; k += kLanes) {
    const Lanes v = load_lanes(x + k);
    Lanes vs, vc;
    if (trig_lanes_take(v)) {
      const IntLanes sure = sincos_lanes(v, t, vs, vc);
      if (!all_lanes(sure))
        for (int j = 0; j < kLanes; ++j)
          if (!sure[j]) sincos_lane(v, j, vs, vc);
    } else {
      for (int j = 0; j < kLanes; ++j) sincos_lane(v, j, vs, vc);
    }
    store_lanes(s + k, vs);
    store_lanes(c + k, vc);
  }
  for (; k < n; ++k) {
    const double v = x[k];  // s or c may be x
    sincos(v, s[k], c[k]);
  }
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
