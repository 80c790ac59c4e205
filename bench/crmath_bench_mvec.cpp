// libmvec's AVX2 functions over arrays; a remainder below four lanes goes
// through a padded group, as a vectorising compiler's epilogue would.
#include "crmath_bench_mvec.h"

#include <immintrin.h>

#include <cstdint>

extern "C" {
__m256d _ZGVdN4v_log(__m256d x);
__m256d _ZGVdN4v_sin(__m256d x);
void _ZGVdN4vvv_sincos(__m256d x, __m256i sines, __m256i cosines);
}

namespace mvec {
namespace {

using Lanes = __m256d (*)(__m256d);

__attribute__((target("avx2"))) void apply(Lanes f, const double* x, double* y, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(y + i, f(_mm256_loadu_pd(x + i)));
  if (i == n) return;
  double in[4] = {1.0, 1.0, 1.0, 1.0}, out[4];
  for (int k = 0; i + k < n; ++k) in[k] = x[i + k];
  _mm256_storeu_pd(out, f(_mm256_loadu_pd(in)));
  for (int k = 0; i + k < n; ++k) y[i + k] = out[k];
}

__attribute__((target("avx2"))) __m256i addresses(double* p) {
  const auto a = reinterpret_cast<std::intptr_t>(p);
  return _mm256_setr_epi64x(a, a + 8, a + 16, a + 24);
}

__attribute__((target("avx2"))) void sincos_lanes(const double* x, double* s, double* c) {
  _ZGVdN4vvv_sincos(_mm256_loadu_pd(x), addresses(s), addresses(c));
}

}  // namespace

bool available() { return __builtin_cpu_supports("avx2"); }

void log_array(const double* x, double* y, int n) { apply(_ZGVdN4v_log, x, y, n); }
void sin_array(const double* x, double* y, int n) { apply(_ZGVdN4v_sin, x, y, n); }

void sincos_array(const double* x, double* s, double* c, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) sincos_lanes(x + i, s + i, c + i);
  if (i == n) return;
  double in[4] = {0.0, 0.0, 0.0, 0.0}, out_s[4], out_c[4];
  for (int k = 0; i + k < n; ++k) in[k] = x[i + k];
  sincos_lanes(in, out_s, out_c);
  for (int k = 0; i + k < n; ++k) {
    s[i + k] = out_s[k];
    c[i + k] = out_c[k];
  }
}

}  // namespace mvec
