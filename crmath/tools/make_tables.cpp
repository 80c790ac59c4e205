// Writes crmath/tables_data.cpp: the tables of the fast paths, derived
// with MPFR from their mathematical definitions and printed as exact
// hexadecimal literals, so that no hand-typed digit can be wrong and no
// process computes them at start-up. A test runs it and compares.
//   make_tables > crmath/tables_data.cpp
#include <cstdio>

#include "tables.h"

#include "dd.h"

#include <mpfr.h>

namespace crmath {
namespace detail {
namespace {

constexpr mpfr_prec_t kWorkPrecision = 320;

// A scratch MPFR number at the working precision.
class Big {
 public:
  Big() { mpfr_init2(v_, kWorkPrecision); }
  ~Big() { mpfr_clear(v_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

// The nearest number of `bits` significant bits.
double round_to_bits(mpfr_srcptr x, mpfr_prec_t bits) {
  mpfr_t t;
  mpfr_init2(t, bits);
  mpfr_set(t, x, MPFR_RNDN);
  const double d = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  return d;
}

DoubleDouble to_dd(mpfr_srcptr x) {
  Big rest;
  DoubleDouble r;
  r.hi = mpfr_get_d(x, MPFR_RNDN);
  mpfr_sub_d(rest.get(), x, r.hi, MPFR_RNDN);
  r.lo = mpfr_get_d(rest.get(), MPFR_RNDN);
  return r;
}

// Splits x into parts of the given sizes: x ~ p[0] + p[1] + ...
void split_constant(mpfr_srcptr x, const mpfr_prec_t* sizes, double* parts, int n) {
  Big rest;
  mpfr_set(rest.get(), x, MPFR_RNDN);
  for (int i = 0; i < n; ++i) {
    parts[i] = round_to_bits(rest.get(), sizes[i]);
    mpfr_sub_d(rest.get(), rest.get(), parts[i], MPFR_RNDN);
  }
}

void fill_exp(ExpTables& t) {
  Big v, ln2;
  mpfr_const_log2(ln2.get(), MPFR_RNDN);
  for (int j = 0; j < ExpTables::kSize; ++j) {
    mpfr_set_si(v.get(), j, MPFR_RNDN);
    mpfr_div_2ui(v.get(), v.get(), ExpTables::kBits, MPFR_RNDN);
    mpfr_exp2(v.get(), v.get(), MPFR_RNDN);
    t.pow2[j] = to_dd(v.get());
    split(t.pow2[j].hi, t.pow2_hi_high[j], t.pow2_hi_low[j]);
  }
  mpfr_ui_div(v.get(), ExpTables::kSize, ln2.get(), MPFR_RNDN);
  t.inv_step = mpfr_get_d(v.get(), MPFR_RNDN);
  mpfr_div_2ui(v.get(), ln2.get(), ExpTables::kBits, MPFR_RNDN);
  const mpfr_prec_t sizes[3] = {35, 35, 53};
  double parts[3];
  split_constant(v.get(), sizes, parts, 3);
  t.step1 = parts[0];
  t.step2 = parts[1];
  t.step3 = parts[2];
  const mpfr_prec_t first_sizes[2] = {35, 53};
  split_constant(v.get(), first_sizes, parts, 2);
  t.step_rest = parts[1];
}

void fill_log(LogTables& t) {
  Big v, m;
  for (int i = 0; i < LogTables::kSize; ++i) {
    if (i == 0) {
      t.inv[i] = 1.0;  // log of m near 1 is then log1p(m - 1) alone
    } else if (i == LogTables::kSize - 1) {
      t.inv[i] = 0.5;  // so that log of x just below 1 cancels exactly
    } else {
      mpfr_set_d(m.get(), 1.0 + (i + 0.5) / LogTables::kSize, MPFR_RNDN);
      mpfr_ui_div(v.get(), 1, m.get(), MPFR_RNDN);
      t.inv[i] = round_to_bits(v.get(), 10);
    }
    // The last entry stands for ln x = (e + 1) ln2 - ln(2c).
    const double c = i == LogTables::kSize - 1 ? 2 * t.inv[i] : t.inv[i];
    mpfr_set_d(v.get(), c, MPFR_RNDN);
    mpfr_log(v.get(), v.get(), MPFR_RNDN);
    mpfr_neg(v.get(), v.get(), MPFR_RNDN);
    // The high part on the grid of ln2_hi (multiples of 2^-42), so that
    // e * ln2_hi + hi is exact.
    Big grid;
    mpfr_mul_2ui(grid.get(), v.get(), 42, MPFR_RNDN);
    mpfr_rint(grid.get(), grid.get(), MPFR_RNDN);
    mpfr_div_2ui(grid.get(), grid.get(), 42, MPFR_RNDN);
    t.minus_log_inv[i].hi = mpfr_get_d(grid.get(), MPFR_RNDN);
    mpfr_sub(grid.get(), v.get(), grid.get(), MPFR_RNDN);
    t.minus_log_inv[i].lo = mpfr_get_d(grid.get(), MPFR_RNDN);
  }
  mpfr_const_log2(v.get(), MPFR_RNDN);
  const mpfr_prec_t sizes[2] = {42, 53};
  double parts[2];
  split_constant(v.get(), sizes, parts, 2);
  t.ln2_hi = parts[0];
  t.ln2_lo = parts[1];
}

// sin(j pi/128), with the zeros at j = 0 and 128 exact, and pi/128 in parts.
void fill_trig_steps(TrigTables& t) {
  Big v, pi;
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  for (int j = 0; j < TrigTables::kTurnSteps; ++j) {
    if (j % 128 == 0) {
      t.sin_step[j] = DoubleDouble{0.0, 0.0};
      continue;
    }
    mpfr_mul_si(v.get(), pi.get(), j, MPFR_RNDN);
    mpfr_div_2ui(v.get(), v.get(), 7, MPFR_RNDN);
    mpfr_sin(v.get(), v.get(), MPFR_RNDN);
    t.sin_step[j] = to_dd(v.get());
  }
  mpfr_ui_div(v.get(), 128, pi.get(), MPFR_RNDN);
  t.steps_per_radian = mpfr_get_d(v.get(), MPFR_RNDN);
  mpfr_div_2ui(v.get(), pi.get(), 7, MPFR_RNDN);
  double parts[3];
  const mpfr_prec_t sizes[3] = {27, 27, 53};
  split_constant(v.get(), sizes, parts, 3);
  t.step1 = parts[0];
  t.step2 = parts[1];
  t.step3 = parts[2];
  const mpfr_prec_t fused_sizes[3] = {53, 53, 53};
  split_constant(v.get(), fused_sizes, parts, 3);
  t.fused_step1 = parts[0];
  t.fused_step2 = parts[1];
  t.fused_step3 = parts[2];
}

void fill_trig(TrigTables& t) {
  Big v, pi;
  for (int i = 0; i < TrigTables::kSize; ++i) {
    mpfr_set_si(v.get(), i, MPFR_RNDN);
    mpfr_div_ui(v.get(), v.get(), TrigTables::kSteps, MPFR_RNDN);
    Big s, c;
    mpfr_sin_cos(s.get(), c.get(), v.get(), MPFR_RNDN);
    t.sin_at[i] = to_dd(s.get());
    t.cos_at[i] = to_dd(c.get());
  }
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  mpfr_ui_div(v.get(), 2, pi.get(), MPFR_RNDN);
  t.two_over_pi = mpfr_get_d(v.get(), MPFR_RNDN);
  mpfr_div_2ui(v.get(), pi.get(), 1, MPFR_RNDN);
  t.half_pi = to_dd(v.get());
  const mpfr_prec_t sizes[3] = {33, 33, 53};
  double parts[3];
  split_constant(v.get(), sizes, parts, 3);
  t.half_pi1 = parts[0];
  t.half_pi2 = parts[1];
  t.half_pi3 = parts[2];

  // The bits of 2/pi, 64 at a time.
  mpfr_t bits;
  mpfr_init2(bits, 64 * TrigTables::kWords + 64);
  mpfr_const_pi(bits, MPFR_RNDN);
  mpfr_ui_div(bits, 2, bits, MPFR_RNDZ);
  for (int j = 0; j < TrigTables::kWords; ++j) {
    mpfr_mul_2ui(bits, bits, 64, MPFR_RNDN);  // exact
    Big word;
    mpfr_trunc(word.get(), bits);
    mpfr_sub(bits, bits, word.get(), MPFR_RNDN);  // exact
    // The word is below 2^64: take it in two halves of 32 bits.
    Big high;
    mpfr_div_2ui(high.get(), word.get(), 32, MPFR_RNDN);
    mpfr_trunc(high.get(), high.get());
    const uint64_t h = mpfr_get_ui(high.get(), MPFR_RNDN);
    mpfr_mul_2ui(high.get(), high.get(), 32, MPFR_RNDN);
    mpfr_sub(word.get(), word.get(), high.get(), MPFR_RNDN);
    const uint64_t l = mpfr_get_ui(word.get(), MPFR_RNDN);
    t.two_over_pi_bits[j] = (h << 32) | l;
  }
  mpfr_clear(bits);
  fill_trig_steps(t);
}

void print_double(const char* name, double v) { std::printf("    /* %s */ %a,\n", name, v); }

void print_doubles(const char* name, const double* v, int n) {
  std::printf("    /* %s */ {", name);
  for (int i = 0; i < n; ++i) std::printf("%s%a,", i % 3 == 0 ? "\n        " : " ", v[i]);
  std::printf("\n    },\n");
}

void print_pairs(const char* name, const DoubleDouble* v, int n) {
  std::printf("    /* %s */ {", name);
  for (int i = 0; i < n; ++i) std::printf("\n        {%a, %a},", v[i].hi, v[i].lo);
  std::printf("\n    },\n");
}

void print_exp(const ExpTables& t) {
  std::printf("  {\n");
  print_pairs("pow2", t.pow2, ExpTables::kSize);
  print_doubles("pow2_hi_high", t.pow2_hi_high, ExpTables::kSize);
  print_doubles("pow2_hi_low", t.pow2_hi_low, ExpTables::kSize);
  print_double("inv_step", t.inv_step);
  print_double("step1", t.step1);
  print_double("step2", t.step2);
  print_double("step3", t.step3);
  print_double("step_rest", t.step_rest);
  std::printf("  },\n");
}

void print_log(const LogTables& t) {
  std::printf("  {\n");
  print_doubles("inv", t.inv, LogTables::kSize);
  print_pairs("minus_log_inv", t.minus_log_inv, LogTables::kSize);
  print_double("ln2_hi", t.ln2_hi);
  print_double("ln2_lo", t.ln2_lo);
  std::printf("  },\n");
}

void print_trig(const TrigTables& t) {
  std::printf("  {\n");
  print_pairs("sin_at", t.sin_at, TrigTables::kSize);
  print_pairs("cos_at", t.cos_at, TrigTables::kSize);
  print_double("two_over_pi", t.two_over_pi);
  print_double("half_pi1", t.half_pi1);
  print_double("half_pi2", t.half_pi2);
  print_double("half_pi3", t.half_pi3);
  std::printf("    /* half_pi */ {%a, %a},\n", t.half_pi.hi, t.half_pi.lo);
  std::printf("    /* two_over_pi_bits */ {");
  for (int j = 0; j < TrigTables::kWords; ++j)
    std::printf("%s0x%016llxULL,", j % 3 == 0 ? "\n        " : " ",
                static_cast<unsigned long long>(t.two_over_pi_bits[j]));
  std::printf("\n    },\n");
  print_pairs("sin_step", t.sin_step, TrigTables::kTurnSteps);
  print_double("steps_per_radian", t.steps_per_radian);
  print_double("step1", t.step1);
  print_double("step2", t.step2);
  print_double("step3", t.step3);
  print_double("fused_step1", t.fused_step1);
  print_double("fused_step2", t.fused_step2);
  print_double("fused_step3", t.fused_step3);
  std::printf("  },\n");
}

}  // namespace
}  // namespace detail
}  // namespace crmath

int main() {
  using namespace crmath::detail;
  static Tables t;
  fill_exp(t.exp);
  fill_log(t.log);
  fill_trig(t.trig);
  mpfr_free_cache();
  std::printf("// The tables of the fast paths, written by crmath/tools/make_tables.cpp\n"
              "// (MPFR); do not edit: run the tool instead.\n"
              "#include \"tables.h\"\n\n"
              "namespace crmath {\nnamespace detail {\n\n"
              "const Tables kTables = {\n");
  print_exp(t.exp);
  print_log(t.log);
  print_trig(t.trig);
  std::printf("};\n\n}  // namespace detail\n}  // namespace crmath\n");
  return 0;
}
