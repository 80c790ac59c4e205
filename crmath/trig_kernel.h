// sin and cos of a reduced argument |r| <= pi/4 + 2^-40, in double-double.
#ifndef CRMATH_TRIG_KERNEL_H
#define CRMATH_TRIG_KERNEL_H

namespace crmath {
namespace detail {

struct Approx {
  double hi, lo;  // normalised
};

// Relative error bound of both kernels (the analysis is in sincos.cpp).
constexpr double kKernelError = 0x1p-65;

// For rh >= 0.
Approx sin_kernel(double rh, double rl);
Approx cos_kernel(double rh, double rl);

}  // namespace detail
}  // namespace crmath

#endif
