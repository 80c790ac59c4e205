// The choice of vector width at start-up (see simd_variant.h).
#include "linalg/simd_variant.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace cmaes_ls::detail::simd {

namespace {

// AVX-512 here means the foundation set with its 256-bit forms (VL), which
// the compiler may use for the narrower loops of the AVX-512 build.
bool processorHas(Variant v) {
  switch (v) {
    case Variant::Sse2:
      return true;
    case Variant::Avx2:
      return __builtin_cpu_supports("avx2");
    case Variant::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx2");
  }
  return false;
}

Variant widest() {
  if (processorHas(Variant::Avx512)) return Variant::Avx512;
  if (processorHas(Variant::Avx2)) return Variant::Avx2;
  return Variant::Sse2;
}

// The widest one, or the one CMAES_LS_SIMD names if the processor has it.
Variant initial() {
  const char* want = std::getenv("CMAES_LS_SIMD");
  if (want) {
    for (const Variant v : {Variant::Sse2, Variant::Avx2, Variant::Avx512})
      if (std::strcmp(want, name(v)) == 0 && processorHas(v)) return v;
  }
  return widest();
}

std::atomic<int>& current() {
  static std::atomic<int> v{static_cast<int>(initial())};
  return v;
}

}  // namespace

bool supported(Variant v) { return processorHas(v); }

const char* name(Variant v) {
  switch (v) {
    case Variant::Sse2:
      return "sse2";
    case Variant::Avx2:
      return "avx2";
    case Variant::Avx512:
      return "avx512";
  }
  return "?";
}

Variant active() { return static_cast<Variant>(current().load(std::memory_order_relaxed)); }

bool use(Variant v) {
  if (!processorHas(v)) return false;
  current().store(static_cast<int>(v), std::memory_order_relaxed);
  return true;
}

}  // namespace cmaes_ls::detail::simd
