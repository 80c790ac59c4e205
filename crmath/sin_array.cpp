// sin of many arguments, four at a time: the reduction and the first stage
// of trig_lanes.h. Arguments outside 2^-26 <= |x| < 2^19 (tiny, huge or not
// finite) and lanes whose rounding test fails go to the scalar sin, so
// every result is the correctly rounded one.
#include "variant.h"
#include "lanes.h"
#include "tables.h"
#include "trig_lanes.h"

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {
namespace {

// The scalar sin of every lane of a group that the lanes did not round.
void fix_lanes(Lanes x, IntLanes sure, Lanes& y) {
  for (int j = 0; j < kLanes; ++j)
    if (!sure[j]) y[j] = sin(x[j]);
}

// Two groups of four, each step of one beside the same step of the other,
// so that the processor overlaps their chains of dependent operations
// (sincos_array.cpp says why with AVX only).
inline __attribute__((always_inline)) void sin_two_groups(Lanes x0, Lanes x1, const TrigTables& t,
                                                          Lanes& y0, Lanes& y1, IntLanes& sure0,
                                                          IntLanes& sure1) {
  const ReducedLanes r0 = reduce_lanes(x0, t), r1 = reduce_lanes(x1, t);
  const PointLanes p0 = point_lanes(r0), p1 = point_lanes(r1);
  sure0 = sin_of_reduced_lanes(r0, p0, r0.quadrant, y0);
  sure1 = sin_of_reduced_lanes(r1, p1, r1.quadrant, y1);
}

#ifdef __AVX__
constexpr bool kTwoGroups = true;
#else
constexpr bool kTwoGroups = false;
#endif

}  // namespace

void sin_array(const double* x, double* y, int n) {
  using namespace detail;
  const TrigTables& t = tables().trig;
  int k = 0;
  for (; kTwoGroups && k + 2 * kLanes <= n; k += 2 * kLanes) {
    const Lanes v0 = load_lanes(x + k), v1 = load_lanes(x + k + kLanes);
    Lanes y0, y1;
    if (trig_lanes_take(v0) && trig_lanes_take(v1)) {
      IntLanes sure0, sure1;
      sin_two_groups(v0, v1, t, y0, y1, sure0, sure1);
      if (!all_lanes(sure0 & sure1)) {
        fix_lanes(v0, sure0, y0);
        fix_lanes(v1, sure1, y1);
      }
    } else {
      fix_lanes(v0, IntLanes{}, y0);
      fix_lanes(v1, IntLanes{}, y1);
    }
    store_lanes(y + k, y0);
    store_lanes(y + k + kLanes, y1);
  }
  // The rest four at a time, then one by one.
  // Inlined: a call would return the lanes through memory.
  const auto one_group = [&t](Lanes v, Lanes& r) __attribute__((always_inline)) {
    const ReducedLanes reduced = reduce_lanes(v, t);
    return sin_of_reduced_lanes(reduced, point_lanes(reduced), reduced.quadrant, r);
  };
  map_lanes(x + k, y + k, n - k, sin, trig_lanes_take, one_group);
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
