// The crmath tests' random arguments: splitmix64, a fixed sequence per seed
// so that a failure can be replayed, and doubles drawn from it.
#ifndef CRMATH_TESTS_SPLITMIX_RANDOM_H
#define CRMATH_TESTS_SPLITMIX_RANDOM_H

#include <cmath>
#include <cstdint>
#include <cstring>

class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
  double uniform(double a, double b) { return a + (b - a) * unit(); }
  // Any bit pattern: NaNs, infinities and subnormals included.
  double any_bits() { return from_bits(next()); }
  // A double with a random fraction and sign and a binary exponent in [lo, hi].
  double with_exponent(int lo, int hi, bool any_sign) {
    const uint64_t r = next();
    const int e = lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
    double x = from_bits((r & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    x = std::ldexp(x, e);
    return (any_sign && (r >> 63)) ? -x : x;
  }
  // Any positive double, subnormals included, by its bits.
  double positive_bits() {
    for (;;) {
      const double x = from_bits(next() >> 1);
      if (x == x && x < 1.0 / 0.0 && x > 0) return x;
    }
  }

 private:
  static double from_bits(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
  }
  uint64_t s_;
};

#endif
