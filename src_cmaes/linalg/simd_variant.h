// Which vector width the library's loops use: the widest the processor
// has, unless CMAES_LS_SIMD (sse2, avx2 or avx512) names a narrower one or
// a test sets one. Every width gives the same bits; only the speed differs.
// Internal to the library.
#ifndef CMAES_SIMD_VARIANT_H
#define CMAES_SIMD_VARIANT_H

namespace cmaes_ls::detail::simd {

enum class Variant { Sse2 = 0, Avx2 = 1, Avx512 = 2 };

bool supported(Variant v);
const char* name(Variant v);

// The width in use; chosen at the first call.
Variant active();
// For tests and benchmarks: use v from now on (false, and no change, when
// the processor lacks it).
bool use(Variant v);

}  // namespace cmaes_ls::detail::simd

#endif
