// Every processor variant of crmath (variant.h) that this machine has
// gives the generic variant's bits, on random arguments of every kind and
// on the tables of hard cases; and CRMATH_VARIANT forces the variant the
// public functions use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "crmath.h"
#include "splitmix_random.h"
#include "variant.h"

#ifndef CRMATH_TEST_SCALE
#define CRMATH_TEST_SCALE 1.0
#endif

namespace crmath {
namespace detail {
namespace fma_avx2 {
CRMATH_VARIANT_FUNCTIONS
}  // namespace fma_avx2
}  // namespace detail
}  // namespace crmath

namespace {

namespace generic = crmath::detail::generic;

const long kCount = static_cast<long>(1000000 * CRMATH_TEST_SCALE) + 1000;

struct Case {
  const char* function;
  double x, y, expected;
};

const Case kHard[] = {
#include "crmath_hard_cases.inc"
#include "crmath_second_stage_cases.inc"
};

uint64_t bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Arguments of every kind: the programs' ranges, wide ranges, any bits,
// and the hard cases.
std::vector<double> arguments(uint64_t seed, double lo, double hi) {
  Random rng(seed);
  std::vector<double> x;
  for (long i = 0; i < kCount; ++i) {
    switch (i % 4) {
      case 0: x.push_back(rng.uniform(lo, hi)); break;
      case 1: x.push_back(rng.uniform(-1e5, 1e5)); break;
      case 2: x.push_back(rng.any_bits()); break;
      default: x.push_back(kHard[i / 4 % std::size(kHard)].x); break;
    }
  }
  return x;
}

// A variant's functions under its name.
struct Variant : crmath::detail::FunctionTable {
  const char* name;
};

const Variant kGeneric = {{generic::kFunctions}, "generic"};

std::vector<Variant> other_variants() {
  std::vector<Variant> out;
  if (crmath::detail::variant_supported("fma_avx2"))
    out.push_back({{crmath::detail::fma_avx2::kFunctions}, "fma_avx2"});
  return out;
}

// How many results of f differ from the generic g's, by bits.
long differences(double (*f)(double), double (*g)(double), const std::vector<double>& x) {
  long n = 0;
  for (double v : x) n += bits(f(v)) != bits(g(v));
  return n;
}

TEST(CrmathVariants, UnaryFunctionsGiveTheGenericBits) {
  const std::vector<Variant> variants = other_variants();
  if (variants.empty()) GTEST_SKIP() << "this processor has the generic variant only";
  const std::vector<double> exp_x = arguments(1, -745.0, 709.8), log_x = arguments(2, 0.0, 10.0),
                            trig_x = arguments(3, -7.0, 7.0);
  for (const Variant& v : variants) {
    EXPECT_EQ(differences(v.exp, kGeneric.exp, exp_x), 0) << v.name << " exp";
    EXPECT_EQ(differences(v.log, kGeneric.log, log_x), 0) << v.name << " log";
    EXPECT_EQ(differences(v.sin, kGeneric.sin, trig_x), 0) << v.name << " sin";
    EXPECT_EQ(differences(v.cos, kGeneric.cos, trig_x), 0) << v.name << " cos";
    long sincos_differences = 0;
    for (double x : trig_x) {
      double s1, c1, s2, c2;
      v.sincos(x, s1, c1);
      kGeneric.sincos(x, s2, c2);
      sincos_differences += bits(s1) != bits(s2) || bits(c1) != bits(c2);
    }
    EXPECT_EQ(sincos_differences, 0) << v.name << " sincos";
  }
}

TEST(CrmathVariants, PowGivesTheGenericBits) {
  const std::vector<Variant> variants = other_variants();
  if (variants.empty()) GTEST_SKIP() << "this processor has the generic variant only";
  const std::vector<double> x = arguments(4, 0.0, 10.0), y = arguments(5, -10.0, 10.0);
  for (const Variant& v : variants) {
    long n = 0;
    for (size_t i = 0; i < x.size(); ++i) n += bits(v.pow(x[i], y[i])) != bits(kGeneric.pow(x[i], y[i]));
    for (const Case& c : kHard)
      if (std::string(c.function) == "pow") n += bits(v.pow(c.x, c.y)) != bits(kGeneric.pow(c.x, c.y));
    EXPECT_EQ(n, 0) << v.name << " pow";
  }
}

TEST(CrmathVariants, ArrayFunctionsGiveTheGenericBits) {
  const std::vector<Variant> variants = other_variants();
  if (variants.empty()) GTEST_SKIP() << "this processor has the generic variant only";
  const std::vector<double> log_x = arguments(6, 0.0, 1.0), sin_x = arguments(7, 0.0, 6.3);
  for (const Variant& v : variants) {
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<double>& x = pass == 0 ? log_x : sin_x;
      auto array = pass == 0 ? v.log_array : v.sin_array;
      auto reference = pass == 0 ? kGeneric.log_array : kGeneric.sin_array;
      std::vector<double> got(x.size()), want(x.size());
      // Chunks of 101: whole groups of lanes and a remainder.
      for (size_t i = 0; i < x.size(); i += 101) {
        const int n = static_cast<int>(std::min<size_t>(101, x.size() - i));
        array(x.data() + i, got.data() + i, n);
        reference(x.data() + i, want.data() + i, n);
      }
      long n = 0;
      for (size_t i = 0; i < x.size(); ++i) n += bits(got[i]) != bits(want[i]);
      EXPECT_EQ(n, 0) << v.name << (pass == 0 ? " log_array" : " sin_array");
    }
    const std::vector<double> angle = arguments(8, -3.2, 3.2);
    std::vector<double> s(angle.size()), c(angle.size()), s0(angle.size()), c0(angle.size());
    for (size_t i = 0; i < angle.size(); i += 101) {
      const int n = static_cast<int>(std::min<size_t>(101, angle.size() - i));
      v.sincos_array(angle.data() + i, s.data() + i, c.data() + i, n);
      kGeneric.sincos_array(angle.data() + i, s0.data() + i, c0.data() + i, n);
    }
    long n = 0;
    for (size_t i = 0; i < angle.size(); ++i) n += bits(s[i]) != bits(s0[i]) || bits(c[i]) != bits(c0[i]);
    EXPECT_EQ(n, 0) << v.name << " sincos_array";
  }
}

// Standard error while f runs, read back from a scratch file.
std::string standard_error_of(void (*f)()) {
  std::fflush(stderr);
  FILE* scratch = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(scratch), 2);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(scratch);
  for (int ch; (ch = std::fgetc(scratch)) != EOF;) text += static_cast<char>(ch);
  std::fclose(scratch);
  return text;
}

// The first calls of the process, from threads that race to choose.
void first_calls() {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { crmath::exp(0.5); });
  for (std::thread& t : threads) t.join();
  crmath::log(2.0);
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Run by CTest, alone in its process, with CRMATH_VARIANT set to each name
// and unset: the choice is made in it, at its first call.
TEST(CrmathVariants, TheEnvironmentChoosesTheVariant) {
  const std::string said = standard_error_of(first_calls);
  const char* wanted = std::getenv("CRMATH_VARIANT");
  const std::string active = crmath::detail::active_variant();
  if (wanted != nullptr) {
    // A name the processor lacks (or no variant has) gives the generic one.
    EXPECT_EQ(active, crmath::detail::variant_supported(wanted) ? wanted : "generic");
  } else {
    EXPECT_EQ(active, crmath::detail::variant_supported("fma_avx2") ? "fma_avx2" : "generic");
  }
  const bool known =
      wanted == nullptr || std::strcmp(wanted, "generic") == 0 || std::strcmp(wanted, "fma_avx2") == 0;
  if (known) {
    EXPECT_EQ(said, "");
  } else {
    // Once, naming the value and every accepted one.
    EXPECT_EQ(occurrences(said, "\n"), 1u) << said;
    EXPECT_EQ(occurrences(said, "CRMATH_VARIANT=\"" + std::string(wanted) + "\""), 1u) << said;
    EXPECT_NE(said.find(" generic"), std::string::npos) << said;
    EXPECT_NE(said.find(" fma_avx2"), std::string::npos) << said;
  }
  // Whichever it is, the public functions give its bits.
  EXPECT_EQ(bits(crmath::exp(0.7)), bits(generic::exp(0.7)));
}

}  // namespace
