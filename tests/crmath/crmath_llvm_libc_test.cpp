// crmath against LLVM's libc, another correctly rounded library: on random
// arguments of exp, log, sin, cos and sincos both must give the same bits
// (both are the one correctly rounded double). Where they differ, MPFR
// names the one that is wrong. Skipped where LLVM's libc is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "crmath.h"
#include "crmath_functions.h"
#include "crmath_oracle.h"
#include "llvm_libc_peer.h"
#include "splitmix_random.h"

#ifndef CRMATH_TEST_SCALE
#define CRMATH_TEST_SCALE 1.0
#endif

namespace {

#ifdef CRMATH_LLVM_LIBC_PREFIX
constexpr bool kHavePeer = true;
double peer_sincos_sin(double x) {
  double s, c;
  llvm_libc::sincos(x, &s, &c);
  return s;
}
double peer_sincos_cos(double x) {
  double s, c;
  llvm_libc::sincos(x, &s, &c);
  return c;
}
#else
constexpr bool kHavePeer = false;
#endif

double ours_sincos_sin(double x) {
  double s, c;
  crmath::sincos(x, s, c);
  return s;
}
double ours_sincos_cos(double x) {
  double s, c;
  crmath::sincos(x, s, c);
  return c;
}

struct Comparison {
  const char* function;  // the name of its MPFR reference
  const char* name;
  double (*ours)(double);
  double (*peer)(double);
  double (*draw)(Random&);
};

void PrintTo(const Comparison& c, std::ostream* os) { *os << c.name; }

// Each function on its domain's wide ranges and by its bits.
double draw_exp(Random& r) { return r.next() % 2 ? r.uniform(-746.0, 710.0) : r.with_exponent(-60, 9, true); }
double draw_log(Random& r) { return r.next() % 2 ? r.positive_bits() : r.with_exponent(-40, 40, false); }
double draw_trig(Random& r) {
  switch (r.next() % 3) {
    case 0: return r.uniform(-10.0, 10.0);
    case 1: return r.uniform(-1e6, 1e6);
    default: return r.with_exponent(-30, 1023, true);
  }
}

#ifdef CRMATH_LLVM_LIBC_PREFIX
#define CRMATH_PEER(f) f
#else
#define CRMATH_PEER(f) nullptr
#endif

const Comparison kComparisons[] = {
    {"exp", "exp", crmath::exp, CRMATH_PEER(llvm_libc::exp), draw_exp},
    {"log", "log", crmath::log, CRMATH_PEER(llvm_libc::log), draw_log},
    {"sin", "sin", crmath::sin, CRMATH_PEER(llvm_libc::sin), draw_trig},
    {"cos", "cos", crmath::cos, CRMATH_PEER(llvm_libc::cos), draw_trig},
    {"sin", "sincos_sin", ours_sincos_sin, CRMATH_PEER(peer_sincos_sin), draw_trig},
    {"cos", "sincos_cos", ours_sincos_cos, CRMATH_PEER(peer_sincos_cos), draw_trig},
};

const long kCount = static_cast<long>(4000000 * CRMATH_TEST_SCALE) + 1000;

class CrmathLlvmLibc : public ::testing::TestWithParam<Comparison> {};

TEST_P(CrmathLlvmLibc, SameBits) {
  if (!kHavePeer) GTEST_SKIP() << "LLVM's libc is not installed (Debian package libllvmlibc-19-dev)";
  const Comparison& c = GetParam();
  const crmath_test::Function& reference = crmath_test::function(c.function);
  oracle::DoubleRange range;
  Random rng(0x5eed0000 + std::string(c.name).size() * 131 + static_cast<uint64_t>(c.name[0]));
  long differences = 0;
  for (long i = 0; i < kCount; ++i) {
    const double x = c.draw(rng);
    const double ours = c.ours(x), peer = c.peer(x);
    if (oracle::same(ours, peer)) continue;
    if (++differences <= 5)
      ADD_FAILURE() << c.name << "(" << std::hexfloat << x << "): crmath " << ours << ", LLVM's libc " << peer
                    << ", MPFR " << reference.exact(x, 0.0);
  }
  EXPECT_EQ(differences, 0) << "of " << kCount << " arguments";
}

std::string comparison_name(const ::testing::TestParamInfo<Comparison>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Functions, CrmathLlvmLibc, ::testing::ValuesIn(kComparisons), comparison_name);

}  // namespace
