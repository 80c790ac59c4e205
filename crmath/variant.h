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

#include "crmath.h"

// The dispatched functions of crmath.h as pointers, one table per variant.
#define CRMATH_POINTER_MEMBER(result, name, parameters, arguments) result(*name) parameters;
#define CRMATH_ADDRESS(result, name, parameters, arguments) &name,

// The dispatched functions as a variant defines them, and its table of
// them; expanded inside the variant's namespace, the names are its own.
#define CRMATH_VARIANT_FUNCTIONS                         \
  CRMATH_DISPATCHED_FUNCTIONS(CRMATH_DECLARE)            \
  inline constexpr FunctionTable kFunctions = {CRMATH_DISPATCHED_FUNCTIONS(CRMATH_ADDRESS)};

namespace crmath {
namespace detail {

struct FunctionTable {
  CRMATH_DISPATCHED_FUNCTIONS(CRMATH_POINTER_MEMBER)
};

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
