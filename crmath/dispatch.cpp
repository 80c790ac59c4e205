// The public functions: each calls the variant (variant.h) chosen at the
// first call of any of them: the widest the processor has, or the one that
// the environment variable CRMATH_VARIANT names ("generic", "fma_avx2") if
// the processor has it. All variants give the same bits.
#include <atomic>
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
  double (*exp)(double);
  double (*log)(double);
  double (*sin)(double);
  double (*cos)(double);
  void (*sincos)(double, double&, double&);
  double (*pow)(double, double);
  void (*log_array)(const double*, double*, int);
  void (*sin_array)(const double*, double*, int);
  void (*sincos_array)(const double*, double*, double*, int);
};

#define CRMATH_VARIANT_ENTRY(ns, name, supported) \
  {name, supported, ns::exp, ns::log, ns::sin, ns::cos, ns::sincos, ns::pow, ns::log_array, ns::sin_array, \
   ns::sincos_array}

const Variant kVariants[] = {
#ifdef CRMATH_HAS_FMA_AVX2
    CRMATH_VARIANT_ENTRY(fma_avx2, "fma_avx2",
                         [] { return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2"); }),
#endif
    CRMATH_VARIANT_ENTRY(generic, "generic", [] { return true; }),
};

// Apart, so that the calls through variant() need no saved registers.
__attribute__((noinline)) const Variant* choose() {
  __builtin_cpu_init();
  const char* wanted = std::getenv("CRMATH_VARIANT");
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

double exp(double x) { return detail::variant().exp(x); }
double log(double x) { return detail::variant().log(x); }
double sin(double x) { return detail::variant().sin(x); }
double cos(double x) { return detail::variant().cos(x); }
void sincos(double x, double& s, double& c) { detail::variant().sincos(x, s, c); }
double pow(double x, double y) { return detail::variant().pow(x, y); }
void log_array(const double* x, double* y, int n) { detail::variant().log_array(x, y, n); }
void sin_array(const double* x, double* y, int n) { detail::variant().sin_array(x, y, n); }
void sincos_array(const double* x, double* s, double* c, int n) {
  detail::variant().sincos_array(x, s, c, n);
}

}  // namespace crmath
