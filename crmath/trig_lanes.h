// The reduction and the first stage of sin and cos for four arguments side
// by side, shared by sin_array and sincos_array: the operations of
// trig_reduction.h and sincos.cpp, lane by lane.
#ifndef CRMATH_TRIG_LANES_H
#define CRMATH_TRIG_LANES_H

#include "variant.h"

#include <cstddef>
#include <cstring>

#include "lanes.h"
#include "tables.h"
#include "trig_kernel.h"
#include "trig_reduction.h"
#include "trig_series.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

// Every function here is inlined: a call would pass its lanes through memory.
#define CRMATH_LANE_STEP inline __attribute__((always_inline))

// Whether every lane is in the range the lanes take: 2^-26 <= |x| < 2^19
// (tiny, huge and non-finite arguments go to the scalar functions). One
// test of the combined mask, not a branch per lane.
CRMATH_LANE_STEP bool trig_lanes_take(Lanes x) {
  const Lanes ax = abs(x);
  return all_lanes((ax >= 0x1p-26) & (ax < kCodyWaiteLimit));
}

typedef int32_t Int32Lanes __attribute__((vector_size(4 * kLanes)));

struct ReducedLanes {
  BitLanes quadrant;  // q mod 4
  Lanes hi, lo, error;
};

// cody_waite of trig_reduction.h, and no reduction below pi/4.
CRMATH_LANE_STEP ReducedLanes reduce_lanes(Lanes x, const TrigTables& t) {
  ReducedLanes r;
  const Lanes shifted = cody_waite_rest(x, t, r.hi, r.lo);
  r.quadrant = bits_of(shifted) & 3;
  r.error = Lanes{} + kCodyWaiteError;
  const IntLanes small = abs(x) < kNoReduction;
  r.hi = small ? x : r.hi;
  r.lo = small ? Lanes{} : r.lo;
  r.error = small ? Lanes{} : r.error;
  r.quadrant = small ? BitLanes{} : r.quadrant;
  return r;
}

// |r| = rh + rl split at its table point i / 128: the byte offset of entry i
// in a row of the table, the rest past it and its series.
struct PointLanes {
  BitLanes offset;
  Rest<Lanes> rest;
  IntLanes r_negative;
};

CRMATH_LANE_STEP PointLanes point_lanes(const ReducedLanes& r) {
  PointLanes p;
  p.r_negative = r.hi < 0.0;
  const Lanes rh = abs(r.hi), rl = flip_sign_where(r.lo, p.r_negative);
  const Int32Lanes i = __builtin_convertvector(rh * TrigTables::kSteps + 0.5, Int32Lanes);
  const Lanes th = rh - __builtin_convertvector(i, Lanes) * (1.0 / TrigTables::kSteps);
  p.offset = __builtin_convertvector(i, BitLanes) * sizeof(DoubleDouble);
  p.rest = rest_of_first(th, rl);
  return p;
}

// The two doubles of one DoubleDouble per lane, at byte offsets from the
// start of the trig tables (within sin_at or cos_at).
CRMATH_LANE_STEP void gather_entries(const TrigTables& t, BitLanes offset, Lanes& hi,
                                     Lanes& lo) {
  const char* base = reinterpret_cast<const char*>(&t);
  for (int k = 0; k < kLanes; ++k) {
    // Through a scalar: clang takes no address of a vector's element.
    double h, l;
    std::memcpy(&h, base + offset[k], sizeof(double));
    std::memcpy(&l, base + offset[k] + sizeof(double), sizeof(double));
    hi[k] = h;
    lo[k] = l;
  }
}

constexpr uint64_t kSinRow = offsetof(TrigTables, sin_at);
constexpr uint64_t kCosRow = offsetof(TrigTables, cos_at);

// rotation_first_at_point of sincos.cpp in lanes: sin |r| where the mask
// cosine is clear, cos |r| where it is set (rows chosen by offset, Q negated
// for the cosine), with the first stage's bound.
CRMATH_LANE_STEP Lanes rotation_lanes(const PointLanes& p, BitLanes cosine, Lanes reduction_error,
                                      Lanes& hi, Lanes& lo) {
  const TrigTables& t = tables().trig;
  const BitLanes p_row = (cosine & kCosRow) | (~cosine & kSinRow);
  const BitLanes q_row = (cosine & kSinRow) | (~cosine & kCosRow);
  Lanes p_hi, p_lo, q_hi, q_lo;
  gather_entries(t, p_row + p.offset, p_hi, p_lo);
  gather_entries(t, q_row + p.offset, q_hi, q_lo);
  const IntLanes negate_q = __builtin_bit_cast(IntLanes, cosine);
  q_hi = flip_sign_where(q_hi, negate_q);
  q_lo = flip_sign_where(q_lo, negate_q);
#ifdef __FMA__
  // One fused multiply-add gives Q t_h exactly, and the rotation is then
  // the second stage's (rotate; the halves of t_h it would split for
  // Dekker's product are unused), with its bound: a lane leaves the
  // scalar function only what the second stage cannot round either.
  rotate(p_hi, p_lo, q_hi, q_lo, p.rest, hi, lo);
  return abs(hi) * kKernelError + reduction_error;
#else
  Lanes q1;
  rotate_first(p_hi, p_lo, q_hi, q_lo, p.rest, hi, lo, q1);
  return abs(hi) * kKernelError + abs(q1) * kFirstProductError + reduction_error;
#endif
}

// The sign of the result in quadrant q of the kernel's value at |r|: set
// for quadrants 2 and 3, flipped for a negative r in a sine quadrant (even
// q). Only the sign bit counts, as in flip_sign_where.
CRMATH_LANE_STEP IntLanes negated_lanes(BitLanes quadrant, IntLanes r_negative) {
  const IntLanes even = signed_of((quadrant & 1) - 1);  // all ones where even
  return signed_of((quadrant & 2) << 62) ^ (even & r_negative);
}

// sin x in the lanes for x = quadrant * pi/2 + r (cos x is quadrant + 1),
// with true lanes where it rounded surely.
CRMATH_LANE_STEP IntLanes sin_of_reduced_lanes(const ReducedLanes& r, const PointLanes& p,
                                               BitLanes quadrant, Lanes& y) {
  const BitLanes cosine = BitLanes{} - (quadrant & 1);  // all ones where odd
  Lanes hi, lo;
  const Lanes err = rotation_lanes(p, cosine, r.error, hi, lo);
  const IntLanes sure = rounds_surely(hi, lo, err, y);
  y = flip_sign_where(y, negated_lanes(quadrant, p.r_negative));
  return sure;
}

#undef CRMATH_LANE_STEP

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
