// Time per call of each correctly rounded function against glibc's and,
// where it is installed, LLVM's libc's (correctly rounded too), in the same
// run on the same arguments: the ranges the programs use and wider ones.
// Then log_array, sin_array and sincos_array, in chunks, against glibc's
// calls one by one and against glibc's vector library (libmvec, AVX2).
// Each figure is the median of five timings, the libraries interleaved.
// Run by hand: ./build/bench/crmath_bench [calls per case]
// With --stages [calls per case] it prints instead how often each stage
// (first, second, MPFR) decides, on fresh random arguments of each case.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crmath.h"
#include "crmath_bench_mvec.h"
#include "llvm_libc_peer.h"
#include "slow_path.h"
#include "stage_counts.h"
#include "variant.h"

namespace {

using Binary = double (*)(double, double);

struct Case {
  const char* name;
  Binary glibc;
  Binary llvm;  // null where LLVM's libc lacks the function or is missing
  Binary ours;
  double x_lo, x_hi, y_lo, y_hi;
};

#ifdef CRMATH_LLVM_LIBC_PREFIX
#define CRMATH_LLVM(body) [](double x, double y) { return (void)y, body; }
double llvm_sin_plus_cos(double x, double) {
  double s, c;
  llvm_libc::sincos(x, &s, &c);
  return s + c;
}
#define CRMATH_LLVM_SINCOS llvm_sin_plus_cos
#else
#define CRMATH_LLVM(body) nullptr
#define CRMATH_LLVM_SINCOS nullptr
#endif
#define CRMATH_CALL(body) [](double x, double y) { return (void)y, body; }

double glibc_sin_plus_cos(double x, double) { return std::sin(x) + std::cos(x); }
double ours_sin_plus_cos(double x, double) {
  double s, c;
  crmath::sincos(x, s, c);
  return s + c;
}

constexpr double kPi = 3.141592653589793;

const Case kCases[] = {
    {"exp  [-5, 5]", CRMATH_CALL(std::exp(x)), CRMATH_LLVM(llvm_libc::exp(x)), CRMATH_CALL(crmath::exp(x)), -5, 5,
     0, 0},
    {"exp  [-700, 700]", CRMATH_CALL(std::exp(x)), CRMATH_LLVM(llvm_libc::exp(x)), CRMATH_CALL(crmath::exp(x)),
     -700, 700, 0, 0},
    {"log  (0, 1)", CRMATH_CALL(std::log(x)), CRMATH_LLVM(llvm_libc::log(x)), CRMATH_CALL(crmath::log(x)), 0, 1, 0,
     0},
    {"log  (0, 1e6)", CRMATH_CALL(std::log(x)), CRMATH_LLVM(llvm_libc::log(x)), CRMATH_CALL(crmath::log(x)), 0, 1e6,
     0, 0},
    {"sin  [0, 2pi]", CRMATH_CALL(std::sin(x)), CRMATH_LLVM(llvm_libc::sin(x)), CRMATH_CALL(crmath::sin(x)), 0,
     2 * kPi, 0, 0},
    {"sin  [-1e5, 1e5]", CRMATH_CALL(std::sin(x)), CRMATH_LLVM(llvm_libc::sin(x)), CRMATH_CALL(crmath::sin(x)),
     -1e5, 1e5, 0, 0},
    {"cos  [-pi, pi]", CRMATH_CALL(std::cos(x)), CRMATH_LLVM(llvm_libc::cos(x)), CRMATH_CALL(crmath::cos(x)), -kPi,
     kPi, 0, 0},
    {"cos  [-1e5, 1e5]", CRMATH_CALL(std::cos(x)), CRMATH_LLVM(llvm_libc::cos(x)), CRMATH_CALL(crmath::cos(x)),
     -1e5, 1e5, 0, 0},
    {"sin + cos [-pi, pi]", glibc_sin_plus_cos, CRMATH_LLVM_SINCOS, ours_sin_plus_cos, -kPi, kPi, 0, 0},
    {"pow  (0,10]^[-10,10]", CRMATH_CALL(std::pow(x, y)), nullptr, CRMATH_CALL(crmath::pow(x, y)), 0, 10, -10, 10},
    {"pow  (0,1)^[0,100]", CRMATH_CALL(std::pow(x, y)), nullptr, CRMATH_CALL(crmath::pow(x, y)), 0, 1, 0, 100},
};

const int kTimings = 5;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds_for(Binary f, const std::vector<double>& xs, const std::vector<double>& ys, double& sink) {
  const auto start = std::chrono::steady_clock::now();
  double s = 0;
  for (size_t i = 0; i < xs.size(); ++i) s += f(xs[i], ys[i]);
  const auto stop = std::chrono::steady_clock::now();
  sink += s;
  return std::chrono::duration<double>(stop - start).count();
}

double next_unit(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) * 0x1p-53;
}

// Arguments in [lo, hi], never 0 (the log cases' lower end).
std::vector<double> draw(size_t n, double lo, double hi, uint64_t& state) {
  std::vector<double> v(n);
  for (double& x : v) {
    x = lo + (hi - lo) * next_unit(state);
    if (x == 0) x = hi / 2;
  }
  return v;
}

// Nanoseconds per call of each library, medians of interleaved timings
// after a warm-up (the first touch of the tables).
struct PerCall {
  double glibc, llvm, ours;
};

PerCall time_case(const Case& c, const std::vector<double>& xs, const std::vector<double>& ys, double& sink) {
  std::vector<double> glibc, llvm, ours;
  for (int rep = 0; rep <= kTimings; ++rep) {
    const double g = seconds_for(c.glibc, xs, ys, sink);
    const double l = c.llvm ? seconds_for(c.llvm, xs, ys, sink) : 0.0;
    const double o = seconds_for(c.ours, xs, ys, sink);
    if (rep == 0) continue;
    glibc.push_back(g);
    llvm.push_back(l);
    ours.push_back(o);
  }
  const double per = 1e9 / xs.size();
  return {median(glibc) * per, median(llvm) * per, median(ours) * per};
}

void print_ratio(double num, double den) {
  if (den > 0)
    std::printf(" %8.2f", num / den);
  else
    std::printf(" %8s", "-");
}

void time_scalar_cases(size_t n, uint64_t& state, double& sink) {
  std::printf("%-22s %9s %9s %9s %8s %8s %10s\n", "case", "glibc ns", "LLVM ns", "crmath ns", "/LLVM",
              "/glibc", "exact path");
  double ratio_sum = 0, ratio_max = 0;
  for (const Case& c : kCases) {
    const std::vector<double> xs = draw(n, c.x_lo, c.x_hi, state), ys = draw(n, c.y_lo, c.y_hi, state);
    const unsigned long long slow_before = crmath::detail::slow_path_calls();
    const PerCall t = time_case(c, xs, ys, sink);
    const double slow = (crmath::detail::slow_path_calls() - slow_before) / ((kTimings + 1.0) * n);
    std::printf("%-22s %9.2f", c.name, t.glibc);
    if (c.llvm)
      std::printf(" %9.2f", t.llvm);
    else
      std::printf(" %9s", "-");
    std::printf(" %9.2f", t.ours);
    print_ratio(t.ours, c.llvm ? t.llvm : 0.0);
    print_ratio(t.ours, t.glibc);
    std::printf(" %10.2e\n", slow);
    ratio_sum += t.ours / t.glibc;
    ratio_max = std::max(ratio_max, t.ours / t.glibc);
  }
  std::printf("ratio to glibc: mean %.2f, largest %.2f\n", ratio_sum / std::size(kCases), ratio_max);
}

using Array = void (*)(const double*, double*, int);

struct ArrayCase {
  const char* name;
  Binary glibc;  // one by one
  Array mvec;
  Array ours;
  double x_lo, x_hi;
};

// Chunks of 100, as the CMA-ES sampling hands them over at N = 10.
const int kChunk = 100;

// sincos_array as an array function: y[i] = sin x[i] + cos x[i], as the
// "sin + cos" case above.
void ours_sincos_sum(const double* x, double* y, int n) {
  double s[kChunk], c[kChunk];
  crmath::sincos_array(x, s, c, n);
  for (int i = 0; i < n; ++i) y[i] = s[i] + c[i];
}
void mvec_sincos_sum(const double* x, double* y, int n) {
  double s[kChunk], c[kChunk];
  mvec::sincos_array(x, s, c, n);
  for (int i = 0; i < n; ++i) y[i] = s[i] + c[i];
}

const ArrayCase kArrayCases[] = {
    {"log_array (0, 1)", CRMATH_CALL(std::log(x)), mvec::log_array, crmath::log_array, 0, 1},
    {"sin_array [0, 2pi]", CRMATH_CALL(std::sin(x)), mvec::sin_array, crmath::sin_array, 0, 2 * kPi},
    {"sincos_array [-pi, pi]", glibc_sin_plus_cos, mvec_sincos_sum, ours_sincos_sum, -kPi, kPi},
};

double seconds_in_chunks(Array f, const std::vector<double>& xs, std::vector<double>& ys) {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < xs.size(); i += kChunk)
    f(xs.data() + i, ys.data() + i, static_cast<int>(std::min<size_t>(kChunk, xs.size() - i)));
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

void time_array_cases(size_t n, uint64_t& state, double& sink) {
  const bool have_mvec = mvec::available();
  std::printf("\n%-22s %9s %9s %9s %8s\n", "many at once", "glibc ns", "mvec ns", "array ns", "/mvec");
  for (const ArrayCase& c : kArrayCases) {
    const std::vector<double> xs = draw(n, c.x_lo, c.x_hi, state), zeros(n, 0.0);
    std::vector<double> ys(n), glibc, mvec, ours;
    for (int rep = 0; rep <= kTimings; ++rep) {
      const double g = seconds_for(c.glibc, xs, zeros, sink);
      const double m = have_mvec ? seconds_in_chunks(c.mvec, xs, ys) : 0.0;
      sink += ys[n / 2];
      const double o = seconds_in_chunks(c.ours, xs, ys);
      sink += ys[n / 2];
      if (rep == 0) continue;
      glibc.push_back(g);
      mvec.push_back(m);
      ours.push_back(o);
    }
    const double per = 1e9 / n, m = median(mvec) * per, o = median(ours) * per;
    std::printf("%-22s %9.2f", c.name, median(glibc) * per);
    if (have_mvec)
      std::printf(" %9.2f", m);
    else
      std::printf(" %9s", "-");
    std::printf(" %9.2f", o);
    print_ratio(o, have_mvec ? m : 0.0);
    std::printf("\n");
  }
}

// The share of the calls that each stage decides, per case. sincos makes
// two evaluations per call.
int print_stages(size_t n) {
  uint64_t state = 54321;
  std::printf("%-22s %12s %12s %12s %12s\n", "case", "evaluations", "first", "second", "MPFR");
  double sink = 0;
  for (const Case& c : kCases) {
    const unsigned long long second_before = crmath::detail::second_stage_calls();
    const unsigned long long slow_before = crmath::detail::slow_path_calls();
    for (size_t i = 0; i < n; ++i) {
      double x = c.x_lo + (c.x_hi - c.x_lo) * next_unit(state);
      if (x == 0) x = c.x_hi / 2;
      const double y = c.y_lo + (c.y_hi - c.y_lo) * next_unit(state);
      sink += c.ours(x, y);
    }
    const double evaluations = std::strstr(c.name, "sin + cos") ? 2.0 * n : 1.0 * n;
    const double second = (crmath::detail::second_stage_calls() - second_before) / evaluations;
    const double slow = (crmath::detail::slow_path_calls() - slow_before) / evaluations;
    std::printf("%-22s %12.0f %12.6f %12.6f %12.2e\n", c.name, evaluations, 1.0 - second, second - slow,
                slow);
  }
  return sink == 42.0 ? 1 : 0;
}

void print_setting() {
  double load[1] = {-1};
  getloadavg(load, 1);
  std::printf("crmath variant %s; LLVM's libc %s; load average %.1f\n\n", crmath::detail::active_variant(),
#ifdef CRMATH_LLVM_LIBC_PREFIX
              "present",
#else
              "not installed (libllvmlibc-19-dev): its column is skipped",
#endif
              load[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--stages") == 0)
    return print_stages(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000000);
  const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  print_setting();
  uint64_t state = 12345;
  double sink = 0;
  time_scalar_cases(n, state, sink);
  time_array_cases(n, state, sink);
  return sink == 42.0 ? 1 : 0;  // keeps the calls alive
}
