// The processor variants: the evaluations are compiled once per variant,
// each into its own namespace (crmath/CMakeLists.txt), so that no inline
// function built for FMA and AVX2 can stand in for the generic build's.
// Every variant returns the same bits; dispatch.cpp picks one at the first
// call.
#ifndef CRMATH_VARIANT_H
#define CRMATH_VARIANT_H

// generic: SSE2 and Dekker's exact products, any x86-64;
// fma_avx2: exact products by fused multiply-add, lanes in AVX2 registers.
#ifndef CRMATH_VARIANT
#define CRMATH_VARIANT generic
#endif

// The public functions of crmath.h, as each variant defines them.
#define CRMATH_VARIANT_FUNCTIONS                        \
  double exp(double x);                                 \
  double log(double x);                                 \
  double sin(double x);                                 \
  double cos(double x);                                 \
  void sincos(double x, double& s, double& c);          \
  double pow(double x, double y);                       \
  void log_array(const double* x, double* y, int n);    \
  void sin_array(const double* x, double* y, int n);    \
  void sincos_array(const double* x, double* s, double* c, int n);

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {
CRMATH_VARIANT_FUNCTIONS
}  // namespace CRMATH_VARIANT

// The variant the public functions use in this process, and whether the
// processor has a variant of that name (dispatch.cpp).
const char* active_variant();
bool variant_supported(const char* name);
}  // namespace detail
}  // namespace crmath

#endif
