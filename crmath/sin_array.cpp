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

void sin_array(const double* x, double* y, int n) {
  using namespace detail;
  const TrigTables& t = tables().trig;
  // Inlined: a call would return the lanes through memory.
  map_lanes(x, y, n, sin, trig_lanes_take, [&t](Lanes v, Lanes& r) __attribute__((always_inline)) {
    const ReducedLanes reduced = reduce_lanes(v, t);
    return sin_of_reduced_lanes(reduced, point_lanes(reduced), reduced.quadrant, r);
  });
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath
