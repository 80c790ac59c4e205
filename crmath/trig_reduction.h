// Reduction of a sine or cosine argument: x = q * pi/2 + r, |r| <= pi/4.
#ifndef CRMATH_TRIG_REDUCTION_H
#define CRMATH_TRIG_REDUCTION_H

namespace crmath {
namespace detail {

struct Reduced {
  int quadrant;    // q mod 4
  double hi, lo;   // r ~ hi + lo, normalised
  double error;    // bound on |r - (hi + lo)|
};

// For a finite x.
Reduced reduce_quarter_turns(double x);

}  // namespace detail
}  // namespace crmath

#endif
