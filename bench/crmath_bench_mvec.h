// glibc's vector library (libmvec) as array functions, for the comparison
// of crmath's array forms per element: its AVX2 entry points, four lanes a
// call, where the processor has AVX2 (the width of crmath's own lanes).
// Not correctly rounded.
#ifndef BENCH_CRMATH_BENCH_MVEC_H
#define BENCH_CRMATH_BENCH_MVEC_H

namespace mvec {

bool available();  // the processor has AVX2
void log_array(const double* x, double* y, int n);
void sin_array(const double* x, double* y, int n);
void sincos_array(const double* x, double* s, double* c, int n);

}  // namespace mvec

#endif
