// Constants and tables of the fast paths: constants in the source
// (tables_data.cpp), written by tools/make_tables.cpp with MPFR from their
// mathematical definitions, so no hand-typed digit can be wrong and nothing
// is computed at start-up.
#ifndef CRMATH_TABLES_H
#define CRMATH_TABLES_H

#include "variant.h"

#include <cstdint>

namespace crmath {
namespace detail {

struct DoubleDouble {
  double hi, lo;
};

struct ExpTables {
  static constexpr int kBits = 7;  // 2^(j/128), j = 0..127
  static constexpr int kSize = 1 << kBits;
  DoubleDouble pow2[kSize];
  double pow2_hi_high[kSize], pow2_hi_low[kSize];  // Veltkamp halves of pow2[j].hi
  double inv_step;                  // 128 / ln 2
  double step1, step2, step3;       // ln 2 / 128 = step1 + step2 + step3; step1, step2 of 35 bits
  double step_rest;                 // ln 2 / 128 - step1, rounded: the first stage's second part
};

struct LogTables {
  static constexpr int kBits = 8;  // indexed by the top 8 fraction bits
  static constexpr int kSize = 1 << kBits;
  double inv[kSize];               // ~1/m, 10 significant bits, so m * inv splits exactly
  DoubleDouble minus_log_inv[kSize];
  double ln2_hi, ln2_lo;           // ln2_hi of 42 bits: e * ln2_hi is exact
};

struct TrigTables {
  static constexpr int kSteps = 128;  // sin and cos of i / 128, up to pi/4
  static constexpr int kSize = 102;
  DoubleDouble sin_at[kSize], cos_at[kSize];
  double two_over_pi;
  double half_pi1, half_pi2, half_pi3;  // pi/2 in three parts, the first two of 33 bits
  DoubleDouble half_pi;
  static constexpr int kWords = 24;
  uint64_t two_over_pi_bits[kWords];  // word j holds the bits of weight 2^-(64j+1) .. 2^-(64j+64)
  // The first stage's steps of pi/128: sin(j pi/128) for j = 0..255 (the
  // cosine is entry j + 64), 128/pi, and pi/128 in three parts: the first
  // two of 27 bits, so that k times them is exact for k < 2^26 (generic
  // variant), or of 53 bits each for the fused products (FMA variant).
  static constexpr int kTurnSteps = 256;
  DoubleDouble sin_step[kTurnSteps];
  double steps_per_radian;
  double step1, step2, step3;
  double fused_step1, fused_step2, fused_step3;
};

struct Tables {
  ExpTables exp;
  LogTables log;
  TrigTables trig;
};

// Hidden: position-independent code reaches it without a table of addresses.
extern const Tables kTables __attribute__((visibility("hidden")));

inline namespace CRMATH_VARIANT {
inline const Tables& tables() { return kTables; }
}  // namespace CRMATH_VARIANT

}  // namespace detail
}  // namespace crmath

#endif
