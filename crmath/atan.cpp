// atan: the programs call it once, for a constant, so it takes the exact
// path directly; there is no fast evaluation.
#include "crmath.h"
#include "slow_path.h"

namespace crmath {

double atan(double x) { return detail::slow_atan(x); }

}  // namespace crmath
