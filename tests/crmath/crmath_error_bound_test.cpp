// The error bounds that the rounding tests rely on, measured: each fast
// evaluation is compared with MPFR at 256 bits (1400 for the reduction of
// huge arguments), and its actual error must stay below the bound it
// claims. A bound that is too small would let a wrong result through for
// arguments too rare for the random tests to meet.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "crmath_oracle.h"
#include "exp_core.h"
#include "log_core.h"
#include "trig_kernel.h"
#include "trig_reduction.h"
#include "trig_steps.h"
#include "variant.h"

#ifndef CRMATH_TEST_SCALE
#define CRMATH_TEST_SCALE 1.0
#endif

#ifdef CRMATH_TEST_HAS_FMA_AVX2
// The FMA variant's stages, in its own namespace (crmath/CMakeLists.txt).
namespace crmath {
namespace detail {
namespace fma_avx2 {
double exp_first(double zh, double zl, int& scale, double& hi, double& lo);
void exp_core(double zh, double zl, int& scale, double& hi, double& lo);
double log_first(double x, double& hi, double& lo);
double log_core(double x, double& hi, double& lo);
double sin_steps_first(double x, unsigned offset, double& hi, double& lo);
double sincos_steps_first(double x, double& sin_hi, double& sin_lo, double& cos_hi, double& cos_lo,
                          double& cos_bound);
double sin_steps_second(double x, unsigned offset, double& hi, double& lo);
}  // namespace fma_avx2
}  // namespace detail
}  // namespace crmath
#endif

namespace {

const long kCount = static_cast<long>(300000 * CRMATH_TEST_SCALE) + 1000;

class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  double unit() {
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s_ >> 11) * 0x1p-53;
  }
  double uniform(double a, double b) { return a + (b - a) * unit(); }

 private:
  uint64_t s_;
};

// A scratch number of the given precision.
class Big {
 public:
  explicit Big(mpfr_prec_t p = 256) { mpfr_init2(v_, p); }
  ~Big() { mpfr_clear(v_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr operator*() { return v_; }

 private:
  mpfr_t v_;
};

// |hi + lo - exact| / bound
double error_ratio(double hi, double lo, mpfr_ptr exact, double bound) {
  Big approx;
  mpfr_set_d(*approx, hi, MPFR_RNDN);
  mpfr_add_d(*approx, *approx, lo, MPFR_RNDN);
  mpfr_sub(*approx, *approx, exact, MPFR_RNDN);
  return std::fabs(mpfr_get_d(*approx, MPFR_RNDN)) / bound;
}

// A random low part for a double-double whose high part is h.
double low_part(Random& rng, double h, double fraction_of_ulp) {
  const double ulp = std::nextafter(std::fabs(h), INFINITY) - std::fabs(h);
  return rng.uniform(-fraction_of_ulp, fraction_of_ulp) * ulp;
}

// The stages of exp and log as one processor variant (variant.h) built
// them: each variant's bounds are derived for its own operations.
struct Stages {
  const char* variant;
  double (*exp_first)(double, double, int&, double&, double&);
  void (*exp_core)(double, double, int&, double&, double&);
  double (*log_first)(double, double&, double&);
  double (*log_core)(double, double&, double&);
  double (*sin_steps_first)(double, unsigned, double&, double&);
  double (*sincos_steps_first)(double, double&, double&, double&, double&, double&);
  double (*sin_steps_second)(double, unsigned, double&, double&);
};

// The variants this processor has.
std::vector<Stages> variants() {
  namespace g = crmath::detail::generic;
  std::vector<Stages> out{{"generic", g::exp_first, g::exp_core, g::log_first, g::log_core, g::sin_steps_first,
                              g::sincos_steps_first, g::sin_steps_second}};
#ifdef CRMATH_TEST_HAS_FMA_AVX2
  namespace f = crmath::detail::fma_avx2;
  if (crmath::detail::variant_supported("fma_avx2"))
    out.push_back({"fma_avx2", f::exp_first, f::exp_core, f::log_first, f::log_core, f::sin_steps_first,
                   f::sincos_steps_first, f::sin_steps_second});
#endif
  return out;
}

TEST(CrmathErrorBound, ExpCore) {
  for (const Stages& v : variants()) {
    Random rng(1);
    Big z, exact;
    double worst = 0;
    for (long i = 0; i < kCount; ++i) {
      const double zh = i % 2 ? rng.uniform(-745.0, 709.7) : rng.uniform(-1.0, 1.0);
      const double zl = i % 3 == 0 ? low_part(rng, zh, 0.5) : 0.0;  // as pow passes it
      int scale;
      double hi, lo;
      v.exp_core(zh, zl, scale, hi, lo);
      mpfr_set_d(*z, zh, MPFR_RNDN);
      mpfr_add_d(*z, *z, zl, MPFR_RNDN);
      mpfr_exp(*exact, *z, MPFR_RNDN);
      mpfr_div_2si(*exact, *exact, scale, MPFR_RNDN);
      worst = std::fmax(worst, error_ratio(hi, lo, *exact, std::fabs(hi) * crmath::detail::kExpCoreError));
    }
    std::printf("%s: worst error / bound: %.3g\n", v.variant, worst);
    EXPECT_LT(worst, 1.0) << v.variant;
  }
}

// The first stage, with no low part (exp) and with one of up to half an
// ulp of zh (pow's z = zh + zl).
double worstExpFirstRatio(const Stages& v, unsigned seed, bool with_low_part) {
  Random rng(seed);
  Big z, exact;
  double worst = 0;
  for (long i = 0; i < kCount; ++i) {
    const double zh = i % 2 ? rng.uniform(-745.0, 709.7) : rng.uniform(-1.0, 1.0);
    const double zl = with_low_part ? low_part(rng, zh, 0.5) : 0.0;
    int scale;
    double hi, lo;
    const double bound = v.exp_first(zh, zl, scale, hi, lo);
    mpfr_set_d(*z, zh, MPFR_RNDN);
    mpfr_add_d(*z, *z, zl, MPFR_RNDN);
    mpfr_exp(*exact, *z, MPFR_RNDN);
    mpfr_div_2si(*exact, *exact, scale, MPFR_RNDN);
    worst = std::fmax(worst, error_ratio(hi, lo, *exact, bound));
  }
  std::printf("%s: worst error / bound: %.3g\n", v.variant, worst);
  return worst;
}

TEST(CrmathErrorBound, ExpFirstStage) {
  for (const Stages& v : variants()) EXPECT_LT(worstExpFirstRatio(v, 5, false), 1.0) << v.variant;
}

TEST(CrmathErrorBound, ExpFirstStageWithLowPart) {
  for (const Stages& v : variants()) EXPECT_LT(worstExpFirstRatio(v, 8, true), 1.0) << v.variant;
}

// Arguments of the log tests: all binades, near 1, and the programs' range.
double log_argument(Random& rng, long i) {
  switch (i % 3) {
    case 0: return std::ldexp(rng.uniform(1.0, 2.0), static_cast<int>(rng.uniform(-1074, 1024)));
    case 1: return 1.0 + rng.uniform(-0x1p-7, 0x1p-7);
    default: return rng.uniform(0.0, 10.0);
  }
}

// The largest error of one of log's stages, as a fraction of the bound it
// reports, over log's arguments drawn from seed.
template <class Stage>
double worstLogRatio(Stage stage, unsigned seed) {
  Random rng(seed);
  Big x, exact;
  double worst = 0;
  for (long i = 0; i < kCount; ++i) {
    const double v = log_argument(rng, i);
    if (!(v > 0) || std::isinf(v) || v == 1.0) continue;
    double hi, lo;
    const double bound = stage(v, hi, lo);
    mpfr_set_d(*x, v, MPFR_RNDN);
    mpfr_log(*exact, *x, MPFR_RNDN);
    worst = std::fmax(worst, error_ratio(hi, lo, *exact, bound));
  }
  std::printf("worst error / bound: %.3g\n", worst);
  return worst;
}

TEST(CrmathErrorBound, LogFirstStage) {
  for (const Stages& v : variants()) EXPECT_LT(worstLogRatio(v.log_first, 6), 1.0) << v.variant;
}

TEST(CrmathErrorBound, LogCore) {
  for (const Stages& v : variants()) EXPECT_LT(worstLogRatio(v.log_core, 2), 1.0) << v.variant;
}

TEST(CrmathErrorBound, SineAndCosineFirstStage) {
  using crmath::detail::FirstApprox;
  Random rng(7);
  Big r, exact;
  double worst_sin = 0, worst_cos = 0;
  auto bound = [](const FirstApprox& a) {
    return std::fabs(a.hi) * crmath::detail::kKernelError +
           std::fabs(a.q1) * crmath::detail::kFirstProductError;
  };
  for (long i = 0; i < kCount; ++i) {
    const double rh = i % 2 ? rng.uniform(0.0, 0.7853981634) : rng.uniform(0.0, 0x1p-6);
    const double rl = low_part(rng, rh, 0.5);
    mpfr_set_d(*r, rh, MPFR_RNDN);
    mpfr_add_d(*r, *r, rl, MPFR_RNDN);
    const FirstApprox s = crmath::detail::sin_kernel_first(rh, rl);
    mpfr_sin(*exact, *r, MPFR_RNDN);
    if (rh != 0) worst_sin = std::fmax(worst_sin, error_ratio(s.hi, s.lo, *exact, bound(s)));
    const FirstApprox c = crmath::detail::cos_kernel_first(rh, rl);
    mpfr_cos(*exact, *r, MPFR_RNDN);
    worst_cos = std::fmax(worst_cos, error_ratio(c.hi, c.lo, *exact, bound(c)));
  }
  std::printf("worst error / bound: sin %.3g, cos %.3g\n", worst_sin, worst_cos);
  EXPECT_LT(worst_sin, 1.0);
  EXPECT_LT(worst_cos, 1.0);
}

TEST(CrmathErrorBound, SineAndCosineKernels) {
  Random rng(3);
  Big r, exact;
  double worst_sin = 0, worst_cos = 0;
  for (long i = 0; i < kCount; ++i) {
    const double rh = i % 2 ? rng.uniform(0.0, 0.7853981634) : rng.uniform(0.0, 0x1p-6);
    const double rl = low_part(rng, rh, 0.5);
    mpfr_set_d(*r, rh, MPFR_RNDN);
    mpfr_add_d(*r, *r, rl, MPFR_RNDN);
    const crmath::detail::Approx s = crmath::detail::sin_kernel(rh, rl);
    mpfr_sin(*exact, *r, MPFR_RNDN);
    if (rh != 0) worst_sin = std::fmax(worst_sin, error_ratio(s.hi, s.lo, *exact, std::fabs(s.hi) * crmath::detail::kKernelError));
    const crmath::detail::Approx c = crmath::detail::cos_kernel(rh, rl);
    mpfr_cos(*exact, *r, MPFR_RNDN);
    worst_cos = std::fmax(worst_cos, error_ratio(c.hi, c.lo, *exact, std::fabs(c.hi) * crmath::detail::kKernelError));
  }
  std::printf("worst error / bound: sin %.3g, cos %.3g\n", worst_sin, worst_cos);
  EXPECT_LT(worst_sin, 1.0);
  EXPECT_LT(worst_cos, 1.0);
}

// Arguments for the steps of pi/128: the programs' range, wide ones up to
// the stage's limit, and points just off a step, where yh is smallest.
double step_argument(Random& rng, long i) {
  switch (i % 4) {
    case 0: return rng.uniform(-7.0, 7.0);
    case 1: return rng.uniform(-1e5, 1e5);
    case 2: return std::ldexp(rng.uniform(1.0, 2.0), static_cast<int>(rng.uniform(-26, 19)));
    default: {
      const double k = std::floor(rng.uniform(-2e7, 2e7));
      const int below = static_cast<int>(rng.uniform(8, 30));
      return k * (3.141592653589793 / 128) + std::ldexp(rng.uniform(-1.0, 1.0), -below);
    }
  }
}

// The first stage by steps of pi/128, for sin and cos alone and as sincos.
TEST(CrmathErrorBound, SineAndCosineBySteps) {
  for (const Stages& v : variants()) {
    Random rng(11);
    Big x, exact;
    double worst = 0;
    long given_up = 0;
    for (long i = 0; i < kCount; ++i) {
      const double arg = step_argument(rng, i);
      if (!(std::fabs(arg) < crmath::detail::kStepLimit)) continue;
      mpfr_set_d(*x, arg, MPFR_RNDN);
      double hi, lo, sh, sl, ch, cl, cos_bound = 0;
      for (unsigned offset : {0u, 64u}) {
        const double bound = v.sin_steps_first(arg, offset, hi, lo);
        if (bound < 0) {
          ++given_up;
          continue;
        }
        (offset == 0 ? mpfr_sin : mpfr_cos)(*exact, *x, MPFR_RNDN);
        worst = std::fmax(worst, error_ratio(hi, lo, *exact, bound));
      }
      const double sin_bound = v.sincos_steps_first(arg, sh, sl, ch, cl, cos_bound);
      if (sin_bound < 0) continue;
      mpfr_sin(*exact, *x, MPFR_RNDN);
      worst = std::fmax(worst, error_ratio(sh, sl, *exact, sin_bound));
      mpfr_cos(*exact, *x, MPFR_RNDN);
      worst = std::fmax(worst, error_ratio(ch, cl, *exact, cos_bound));
    }
    std::printf("%s: worst error / bound: %.3g (%ld evaluations given up)\n", v.variant, worst, given_up);
    EXPECT_LT(worst, 1.0) << v.variant;
  }
}

// The second stage by the same steps, in double-double.
TEST(CrmathErrorBound, SineAndCosineByStepsSecondStage) {
  for (const Stages& v : variants()) {
    Random rng(12);
    Big x, exact;
    double worst = 0;
    for (long i = 0; i < kCount; ++i) {
      const double arg = step_argument(rng, i);
      if (!(std::fabs(arg) < crmath::detail::kStepLimit)) continue;
      mpfr_set_d(*x, arg, MPFR_RNDN);
      for (unsigned offset : {0u, 64u}) {
        double hi, lo;
        const double bound = v.sin_steps_second(arg, offset, hi, lo);
        if (bound < 0) continue;
        (offset == 0 ? mpfr_sin : mpfr_cos)(*exact, *x, MPFR_RNDN);
        worst = std::fmax(worst, error_ratio(hi, lo, *exact, bound));
      }
    }
    std::printf("%s: worst error / bound: %.3g\n", v.variant, worst);
    EXPECT_LT(worst, 1.0) << v.variant;
  }
}

// x - k pi/2 with k = x 2/pi rounded, and k mod 4, exactly.
TEST(CrmathErrorBound, ArgumentReduction) {
  Random rng(4);
  Big x(1400), k(1400), half_pi(1400), exact(1400);
  mpfr_const_pi(*half_pi, MPFR_RNDN);
  mpfr_div_2ui(*half_pi, *half_pi, 1, MPFR_RNDN);
  double worst = 0;
  long wrong_quadrant = 0;
  // 6381956970095103 * 2^797: the double nearest a multiple of pi/2.
  const double hardest = std::ldexp(6381956970095103.0, 797);
  for (long i = 0; i < kCount; ++i) {
    double v;
    switch (i % 4) {
      case 0: v = rng.uniform(-1e5, 1e5); break;
      case 1: v = std::ldexp(rng.uniform(1.0, 2.0), static_cast<int>(rng.uniform(17, 22))); break;
      case 2: v = std::ldexp(rng.uniform(-2.0, 2.0), static_cast<int>(rng.uniform(19, 1024))); break;
      default: v = i == 3 ? hardest : rng.uniform(-7.0, 7.0); break;
    }
    if (std::isinf(v) || std::fabs(v) < 0.785) continue;
    const crmath::detail::Reduced red = crmath::detail::reduce_quarter_turns(v);
    mpfr_set_d(*x, v, MPFR_RNDN);
    mpfr_div(*k, *x, *half_pi, MPFR_RNDN);
    mpfr_rint(*k, *k, MPFR_RNDN);
    mpfr_mul(*exact, *k, *half_pi, MPFR_RNDN);
    mpfr_sub(*exact, *x, *exact, MPFR_RNDN);
    mpfr_fmod_ui(*k, *k, 4, MPFR_RNDN);
    const long q = (mpfr_get_si(*k, MPFR_RNDN) + 4) % 4;
    if (q != red.quadrant) ++wrong_quadrant;
    Big approx(1400);
    mpfr_set_d(*approx, red.hi, MPFR_RNDN);
    mpfr_add_d(*approx, *approx, red.lo, MPFR_RNDN);
    mpfr_sub(*approx, *approx, *exact, MPFR_RNDN);
    const double err = std::fabs(mpfr_get_d(*approx, MPFR_RNDN));
    worst = std::fmax(worst, red.error > 0 ? err / red.error : (err == 0 ? 0 : 2));
  }
  EXPECT_EQ(wrong_quadrant, 0);
  std::printf("worst error / bound: %.3g\n", worst);
  EXPECT_LT(worst, 1.0);
}

}  // namespace
