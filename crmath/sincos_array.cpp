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

// What sincos_lanes computes for a group of four arguments, step by step.
struct SinCosLanes {
  ReducedLanes r;
  PointLanes p;
  Lanes sin_hi, sin_lo, cos_hi, cos_lo, sin_err, cos_err;
};

inline __attribute__((always_inline)) void reduce_step(SinCosLanes& g, Lanes x, const TrigTables& t) {
  g.r = reduce_lanes(x, t);
}

inline __attribute__((always_inline)) void point_step(SinCosLanes& g) { g.p = point_lanes(g.r); }

// The kernel's sine and cosine at |r|.
inline __attribute__((always_inline)) void rotation_step(SinCosLanes& g) {
  g.sin_err = rotation_lanes(g.p, BitLanes{}, g.r.error, g.sin_hi, g.sin_lo);
  g.cos_err = rotation_lanes(g.p, ~BitLanes{}, g.r.error, g.cos_hi, g.cos_lo);
}

// sin x and cos x, true lanes rounded both surely: sin x is the kernel's
// cosine in odd quadrants, cos x its sine (cos x is sin x one quadrant on).
inline __attribute__((always_inline)) IntLanes rounding_step(const SinCosLanes& g, Lanes& s, Lanes& c) {
  const IntLanes odd = signed_of(BitLanes{} - (g.r.quadrant & 1));
  Lanes ys, yc;
  const IntLanes sure_s = rounds_surely(odd ? g.cos_hi : g.sin_hi, odd ? g.cos_lo : g.sin_lo,
                                        odd ? g.cos_err : g.sin_err, ys);
  const IntLanes sure_c = rounds_surely(odd ? g.sin_hi : g.cos_hi, odd ? g.sin_lo : g.cos_lo,
                                        odd ? g.sin_err : g.cos_err, yc);
  s = flip_sign_where(ys, negated_lanes(g.r.quadrant, g.p.r_negative));
  c = flip_sign_where(yc, negated_lanes(g.r.quadrant + 1, g.p.r_negative));
  return sure_s & sure_c;
}

// One group of four: sure, the lanes rounded surely.
inline __attribute__((always_inline)) IntLanes sincos_group(Lanes x, const TrigTables& t, Lanes& s,
                                                            Lanes& c) {
  SinCosLanes g;
  reduce_step(g, x, t);
  point_step(g);
  rotation_step(g);
  return rounding_step(g, s, c);
}

// Two groups of four, each step of one beside the same step of the other:
// a group is one long chain of dependent operations, and the processor can
// only overlap two chains whose operations come close together. With AVX
// only: without it a group's values fill two registers each already, and
// two groups side by side would spill to memory.
inline __attribute__((always_inline)) void sincos_two_groups(Lanes x0, Lanes x1, const TrigTables& t,
                                                             Lanes& s0, Lanes& c0, Lanes& s1, Lanes& c1,
                                                             IntLanes& sure0, IntLanes& sure1) {
  SinCosLanes g0, g1;
  reduce_step(g0, x0, t);
  reduce_step(g1, x1, t);
  point_step(g0);
  point_step(g1);
  rotation_step(g0);
  rotation_step(g1);
  sure0 = rounding_step(g0, s0, c0);
  sure1 = rounding_step(g1, s1, c1);
}

// Without AVX the lanes of sincos (two registers a value, selects without
// a blend instruction) come out slower than the scalar sincos one by one,
// which the generic variant therefore calls; with AVX, two groups at a
// time where the arguments allow.
#ifdef __AVX__
constexpr bool kLanesPay = true;
#else
constexpr bool kLanesPay = false;
#endif

// The scalar sincos of lane j.
void sincos_lane(Lanes x, int j, Lanes& s, Lanes& c) {
  double sj, cj;
  sincos(x[j], sj, cj);
  s[j] = sj;
  c[j] = cj;
}

// The scalar sincos of every lane of a group that the lanes do not round.
void fix_lanes(Lanes x, IntLanes sure, Lanes& s, Lanes& c) {
  for (int j = 0; j < kLanes; ++j)
    if (!sure[j]) sincos_lane(x, j, s, c);
}

}  // namespace

void sincos_array(const double* x, double* s, double* c, int n) {
  using namespace detail;
  const TrigTables& t = tables().trig;
  const IntLanes none = IntLanes{};
  int k = 0;
  for (; kLanesPay && k + 2 * kLanes <= n; k += 2 * kLanes) {
    const Lanes v0 = load_lanes(x + k), v1 = load_lanes(x + k + kLanes);
    Lanes s0, c0, s1, c1;
    if (trig_lanes_take(v0) && trig_lanes_take(v1)) {
      IntLanes sure0, sure1;
      sincos_two_groups(v0, v1, t, s0, c0, s1, c1, sure0, sure1);
      if (!all_lanes(sure0 & sure1)) {
        fix_lanes(v0, sure0, s0, c0);
        fix_lanes(v1, sure1, s1, c1);
      }
    } else {
      fix_lanes(v0, none, s0, c0);
      fix_lanes(v1, none, s1, c1);
    }
    store_lanes(s + k, s0);
    store_lanes(s + k + kLanes, s1);
    store_lanes(c + k, c0);
    store_lanes(c + k + kLanes, c1);
  }
  for (; kLanesPay && k + kLanes <= n; k += kLanes) {
    const Lanes v = load_lanes(x + k);
    Lanes vs, vc;
    if (trig_lanes_take(v)) {
      const IntLanes sure = sincos_group(v, t, vs, vc);
      if (!all_lanes(sure)) fix_lanes(v, sure, vs, vc);
    } else {
      fix_lanes(v, none, vs, vc);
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
