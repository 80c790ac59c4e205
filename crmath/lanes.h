// Four evaluations side by side, in GCC's portable vector types: each lane
// performs exactly the operations of the scalar code, so it gets the same
// bits, while the four independent chains keep the processor busy where one
// chain would leave it waiting on the latency of each operation. The
// compiler maps the types onto whatever vector registers the target has
// (two SSE2 registers on a plain x86-64, one AVX2 register in the fma_avx2
// variant of variant.h), or onto scalar code.
#ifndef CRMATH_LANES_H
#define CRMATH_LANES_H

#include "variant.h"

#include <cstdint>
#include <cstring>
#ifdef __AVX__
#include <immintrin.h>
#endif

#include "dd.h"  // the exact sums and products work on lanes too

// Lanes wider than the target's registers are passed differently with and
// without AVX. These functions are inlined within one file and never cross
// an interface, so GCC's note on that (-Wpsabi) is turned off for the
// files that include this one (crmath/CMakeLists.txt).

namespace crmath {
namespace detail {
inline namespace CRMATH_VARIANT {

constexpr int kLanes = 4;  // gather() and the tests assume four
typedef double Lanes __attribute__((vector_size(8 * kLanes)));
typedef int64_t IntLanes __attribute__((vector_size(8 * kLanes)));
typedef uint64_t BitLanes __attribute__((vector_size(8 * kLanes)));

inline Lanes load_lanes(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

inline BitLanes bits_of(Lanes x) { return __builtin_bit_cast(BitLanes, x); }

inline Lanes lanes_of(BitLanes u) { return __builtin_bit_cast(Lanes, u); }

inline IntLanes signed_of(BitLanes u) { return __builtin_bit_cast(IntLanes, u); }

inline Lanes abs(Lanes x) { return lanes_of(bits_of(x) & ~(BitLanes{} + (1ULL << 63))); }

// x, or -x in the lanes where the sign bit of negate is set (as in a
// comparison's true).
inline Lanes flip_sign_where(Lanes x, IntLanes negate) {
  return lanes_of(bits_of(x) ^ (__builtin_bit_cast(BitLanes, negate) & (1ULL << 63)));
}

// One double per lane from a table, at the lanes' indices.
inline Lanes gather(const double* table, BitLanes i) {
  return Lanes{table[i[0]], table[i[1]], table[i[2]], table[i[3]]};
}

// Whether every lane of a comparison's result is true, in one test.
inline bool all_lanes(IntLanes m) {
#ifdef __AVX__
  return _mm256_movemask_pd(reinterpret_cast<__m256d>(m)) == 0xf;
#else
  return ((m[0] & m[1]) & (m[2] & m[3])) != 0;
#endif
}

// Ziv's rounding test of dd.h in every lane; true lanes are all ones.
inline IntLanes rounds_surely(Lanes hi, Lanes lo, Lanes err, Lanes& out) {
  const Lanes up = hi + (lo + err);
  const Lanes down = hi + (lo - err);
  out = up;
  return up == down;
}

// y[i] = scalar(x[i]) for i < n, four at a time where takes(lanes) holds:
// evaluate(lanes, result) then returns the lanes it rounded surely. Every
// other argument goes to scalar, read from the loaded lanes since y may be x.
template <class Takes, class Evaluate>
inline void map_lanes(const double* x, double* y, int n, double (*scalar)(double), Takes takes,
                      Evaluate evaluate) {
  int k = 0;
  for (; k + kLanes <= n; k += kLanes) {
    const Lanes v = load_lanes(x + k);
    Lanes r;
    if (takes(v)) {
      const IntLanes sure = evaluate(v, r);
      if (!all_lanes(sure))
        for (int j = 0; j < kLanes; ++j)
          if (!sure[j]) r[j] = scalar(v[j]);
    } else {
      for (int j = 0; j < kLanes; ++j) r[j] = scalar(v[j]);
    }
    store_lanes(y + k, r);
  }
  for (; k < n; ++k) y[k] = scalar(x[k]);
}

}  // namespace CRMATH_VARIANT
}  // namespace detail
}  // namespace crmath

#endif
