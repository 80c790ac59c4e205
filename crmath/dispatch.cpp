// The public functions: each calls the variant (variant.h) chosen at the
// first call of any of them: the widest the processor has, or the one that
// the environment variable CRMATH_VARIANT names ("generic", "fma_avx2") if
// the processor has it; any other name gives the generic one, with a note on
// standard error. All variants give the same bits.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "crmath.h"
#include "variant.h"

namespace crmath {
namespace detail {
#ifdef CRMATH_HAS_FMA_AVX2
namespace fma_avx2 {
CRMATH_VARIANT_FUNCTIONS
}  // namespace fma_avx2
#endif

namespace {

struct Variant {
  const char* name;
  bool (*supported)();
  FunctionTable functions;
};

constexpr Variant kVariants[] = {
#ifdef CRMATH_HAS_FMA_AVX2
    {"fma_avx2", [] { return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2"); },
     fma_avx2::kFunctions},
#endif
    {"generic", [] { return true; }, generic::kFunctions},
};

bool names_a_variant(const char* name) {
  for (const Variant& v : kVariants)
    if (std::strcmp(v.name, name) == 0) return true;
  return false;
}

// A misspelt CRMATH_VARIANT would otherwise pass unseen: one line on
// standard error per process, however many threads race to choose.
void warn_unknown_variant(const char* wanted) {
  static const bool warned = [wanted] {
    std::fprintf(stderr, "crmath: CRMATH_VARIANT=\"%s\" names no variant; the accepted values are", wanted);
    for (const Variant& v : kVariants) std::fprintf(stderr, " %s", v.name);
    std::fprintf(stderr, "; using generic\n");
    return true;
  }();
  (void)warned;
}

// Apart, so that the calls through variant() need no saved registers.
__attribute__((noinline)) const Variant* choose() {
  __builtin_cpu_init();
  const char* wanted = std::getenv("CRMATH_VARIANT");
  if (wanted != nullptr && !names_a_variant(wanted)) warn_unknown_variant(wanted);
  for (const Variant& v : kVariants)
    if (v.supported() && (wanted == nullptr || std::strcmp(wanted, v.name) == 0)) return &v;
  return &kVariants[std::size(kVariants) - 1];  // a name this processor lacks: the generic one
}

// Set at the first call; a race sets it twice to the same value.
std::atomic<const Variant*> active{nullptr};

__attribute__((noinline)) const Variant* choose_once() {
  const Variant* v = choose();
  active.store(v, std::memory_order_relaxed);
  return v;
}

inline const Variant& variant() {
  const Variant* v = active.load(std::memory_order_relaxed);
  if (__builtin_expect(v == nullptr, 0)) v = choose_once();
  return *v;
}

}  // namespace

const char* active_variant() { return variant().name; }

bool variant_supported(const char* name) {
  for (const Variant& v : kVariants)
    if (std::strcmp(v.name, name) == 0) return v.supported();
  return false;
}

}  // namespace detail

#define CRMATH_FORWARD(result, name, parameters, arguments) \
  result name parameters { return detail::variant().functions.name arguments; }
CRMATH_DISPATCHED_FUNCTIONS(CRMATH_FORWARD)
#undef CRMATH_FORWARD

}  // namespace crmath
