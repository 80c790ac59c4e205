// The fast evaluation of ln x shared by log and pow.
#ifndef CRMATH_LOG_CORE_H
#define CRMATH_LOG_CORE_H

namespace crmath {
namespace detail {

// ln x ~ hi + lo (normalised) for a finite x > 0; returns a bound on the
// absolute error (the analysis is in log.cpp).
double log_core(double x, double& hi, double& lo);

}  // namespace detail
}  // namespace crmath

#endif
