// The two series of the sine and cosine kernels, for one argument (double)
// or four side by side (Lanes): the same operations either way.
#ifndef CRMATH_TRIG_SERIES_H
#define CRMATH_TRIG_SERIES_H

namespace crmath {
namespace detail {

// By Estrin's scheme: shorter chains of dependent operations than Horner's;
// t4 is t2 * t2 rounded.
template <class Real>
inline Real cos_t_minus_one(Real t2, Real t4) {
  return t2 * ((-0.5 + t2 * (1.0 / 24)) + t4 * (-1.0 / 720 + t2 * (1.0 / 40320)));
}

template <class Real>
inline Real sin_t_minus_t(Real th, Real t2, Real t4) {
  return th * t2 * ((-1.0 / 6 + t2 * (1.0 / 120)) + t4 * (-1.0 / 5040));
}

}  // namespace detail
}  // namespace crmath

#endif
