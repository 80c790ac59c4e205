// The exact double spelling of the save files: one spelling per double,
// read back to the same bits, and nothing else accepted.
#include "io/checkpoint_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using cmaes_ls::detail::checkpoint_text::formatDouble;
using cmaes_ls::detail::checkpoint_text::parseDouble;

std::uint64_t bits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

double fromBits(std::uint64_t u) {
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

struct Spelling {
  std::uint64_t bits;
  const char* text;
};

TEST(ExactDouble, SpellsEachKindOfValue) {
  const Spelling cases[] = {
      {0x0000000000000000ull, "0x0p+0"},
      {0x8000000000000000ull, "-0x0p+0"},
      {0x3ff0000000000000ull, "0x1p+0"},                      // 1
      {0x4008000000000000ull, "0x1.8p+1"},                    // 3
      {0x4022000000000000ull, "0x1.2p+3"},                    // 9
      {0xbfe0000000000000ull, "-0x1p-1"},                     // -0.5
      {0x3fb999999999999aull, "0x1.999999999999ap-4"},        // 0.1
      {0x7fefffffffffffffull, "0x1.fffffffffffffp+1023"},     // largest
      {0x0010000000000000ull, "0x1p-1022"},                   // smallest normal
      {0x0000000000000001ull, "0x0.0000000000001p-1022"},     // smallest subnormal
      {0x800fffffffffffffull, "-0x0.fffffffffffffp-1022"},    // largest subnormal
      {0x7ff0000000000000ull, "inf"},
      {0xfff0000000000000ull, "-inf"},
      {0x7ff8000000000000ull, "nan:7ff8000000000000"},
      {0xfff0000000000001ull, "nan:fff0000000000001"},        // signalling, negative
  };
  for (const Spelling& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatDouble(fromBits(c.bits)), c.text);
    double v = 0.0;
    ASSERT_TRUE(parseDouble(c.text, v));
    EXPECT_EQ(bits(v), c.bits);
  }
}

TEST(ExactDouble, RandomBitPatternsReadBackToTheSameBits) {
  std::mt19937_64 gen(7);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t u = gen();
    const std::string text = formatDouble(fromBits(u));
    double v = 0.0;
    ASSERT_TRUE(parseDouble(text, v)) << text;
    ASSERT_EQ(bits(v), u) << text;
  }
}

TEST(ExactDouble, RefusesEverySpellingItDoesNotWrite) {
  const char* refused[] = {
      "",          "1",           "1.5",        "0x1",        "0x1p",       "0x1p0",
      "0x1p-0",    "0x1p+01",     "0X1p+0",     "0x1P+0",     "0x1.Ap+0",   "0x1.0p+0",
      "0x1.p+0",   "+0x1p+0",     "--0x1p+0",   "0x2p+0",     "0x1p+1024",  "0x1p-1023",
      "0x0p-1022", "0x0p+1",      "0x0.8p-1021","0x0.8p+0",   "0x1.00000000000001p+0",
      "0x1p+0 ",   " 0x1p+0",     "inf ",       "Inf",        "nan",        "-nan",
      "nan:7ff0000000000000",     "nan:7ff800000000000",      "nan:7FF8000000000000",
      "0x1g+0",    "0x1p+99999999999999999999", "0x1p+1075",
  };
  for (const char* text : refused) {
    double v = 42.0;
    EXPECT_FALSE(parseDouble(text, v)) << '"' << text << '"';
  }
}

}  // namespace
