// The last resort of the correctly rounded functions: MPFR at a precision that settles the rounding.
#include "slow_path.h"

#include <mpfr.h>

#include <atomic>

namespace crmath {
namespace detail {
namespace {

// Sets the double's exponent range for the lifetime of the object (MPFR
// keeps it per thread) and restores the caller's range afterwards.
class DoubleRange {
 public:
  DoubleRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~DoubleRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  DoubleRange(const DoubleRange&) = delete;
  DoubleRange& operator=(const DoubleRange&) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

double to_double(mpfr_t y, int ternary) {
  ternary = mpfr_check_range(y, ternary, MPFR_RNDN);
  mpfr_subnormalize(y, ternary, MPFR_RNDN);
  return mpfr_get_d(y, MPFR_RNDN);
}

// MPFR caches constants (pi, log 2) per thread; a thread that used the slow
// path frees its own when it ends, or every thread of a parallel search would
// leave them behind.
class ThreadCache {
 public:
  ~ThreadCache() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

void own_thread_cache() {
  thread_local ThreadCache cache;
  (void)cache;
}

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

std::atomic<unsigned long long> calls{0};

// One argument or two, at the double's precision.
struct Operands {
  Operands() { mpfr_inits2(53, x, y, r, static_cast<mpfr_ptr>(nullptr)); }
  ~Operands() { mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr)); }
  Operands(const Operands&) = delete;
  Operands& operator=(const Operands&) = delete;
  mpfr_t x, y, r;
};

double evaluate(Unary f, double x) {
  calls.fetch_add(1, std::memory_order_relaxed);
  own_thread_cache();
  DoubleRange range;
  Operands o;
  mpfr_set_d(o.x, x, MPFR_RNDN);
  return to_double(o.r, f(o.r, o.x, MPFR_RNDN));
}

double evaluate(Binary f, double x, double y) {
  calls.fetch_add(1, std::memory_order_relaxed);
  own_thread_cache();
  DoubleRange range;
  Operands o;
  mpfr_set_d(o.x, x, MPFR_RNDN);
  mpfr_set_d(o.y, y, MPFR_RNDN);
  return to_double(o.r, f(o.r, o.x, o.y, MPFR_RNDN));
}

}  // namespace

unsigned long long slow_path_calls() { return calls.load(std::memory_order_relaxed); }

#define CRMATH_UNPACK(...) __VA_ARGS__
#define CRMATH_DEFINE_SLOW(name, mpfr_function, parameters, arguments) \
  double slow_##name parameters { return evaluate(mpfr_function, CRMATH_UNPACK arguments); }
CRMATH_EXACT_FUNCTIONS(CRMATH_DEFINE_SLOW)
#undef CRMATH_DEFINE_SLOW
#undef CRMATH_UNPACK

}  // namespace detail
}  // namespace crmath
