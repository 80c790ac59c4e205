// Time per call of each correctly rounded function against the C library's,
// on arguments from the ranges the programs use and from wider ones.
// Then log_array, sin_array and sincos_array, in chunks, against the same
// calls one by one. Run by hand: ./build/bench/crmath_bench [calls per case]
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
#include "slow_path.h"
#include "stage_counts.h"

namespace {

struct Case {
  const char* name;
  double (*libc)(double, double);
  double (*ours)(double, double);
  double x_lo, x_hi, y_lo, y_hi;
};

const Case kCases[] = {
    {"exp  [-5, 5]", [](double x, double) { return std::exp(x); },
     [](double x, double) { return crmath::exp(x); }, -5, 5, 0, 0},
    {"exp  [-700, 700]", [](double x, double) { return std::exp(x); },
     [](double x, double) { return crmath::exp(x); }, -700, 700, 0, 0},
    {"log  (0, 1)", [](double x, double) { return std::log(x); },
     [](double x, double) { return crmath::log(x); }, 0, 1, 0, 0},
    {"log  (0, 1e6)", [](double x, double) { return std::log(x); },
     [](double x, double) { return crmath::log(x); }, 0, 1e6, 0, 0},
    {"sin  [0, 2pi]", [](double x, double) { return std::sin(x); },
     [](double x, double) { return crmath::sin(x); }, 0, 6.283185307179586, 0, 0},
    {"sin  [-1e5, 1e5]", [](double x, double) { return std::sin(x); },
     [](double x, double) { return crmath::sin(x); }, -1e5, 1e5, 0, 0},
    {"cos  [-pi, pi]", [](double x, double) { return std::cos(x); },
     [](double x, double) { return crmath::cos(x); }, -3.141592653589793, 3.141592653589793, 0, 0},
    {"cos  [-1e5, 1e5]", [](double x, double) { return std::cos(x); },
     [](double x, double) { return crmath::cos(x); }, -1e5, 1e5, 0, 0},
    {"sin + cos [-pi, pi]", [](double x, double) { return std::sin(x) + std::cos(x); },
     [](double x, double) {
       double s, c;
       crmath::sincos(x, s, c);
       return s + c;
     },
     -3.141592653589793, 3.141592653589793, 0, 0},
    {"pow  (0,10]^[-10,10]", [](double x, double y) { return std::pow(x, y); },
     [](double x, double y) { return crmath::pow(x, y); }, 0, 10, -10, 10},
    {"pow  (0,1)^[0,100]", [](double x, double y) { return std::pow(x, y); },
     [](double x, double y) { return crmath::pow(x, y); }, 0, 1, 0, 100},
};

double seconds_for(double (*f)(double, double), const std::vector<double>& xs,
                   const std::vector<double>& ys, double& sink) {
  const auto start = std::chrono::steady_clock::now();
  double s = 0;
  for (size_t i = 0; i < xs.size(); ++i) s += f(xs[i], ys[i]);
  const auto stop = std::chrono::steady_clock::now();
  sink += s;
  return std::chrono::duration<double>(stop - start).count();
}

struct ArrayCase {
  const char* name;
  double (*libc)(double);
  double (*scalar)(double);
  void (*array)(const double*, double*, int);
  double x_lo, x_hi;
};

// Chunks of 100, as the CMA-ES sampling hands them over at N = 10.
const int kChunk = 100;

// sincos_array as an array function: y[i] = sin x[i] + cos x[i], as the
// "sin + cos" case above.
void sincos_array_sum(const double* x, double* y, int n) {
  double s[kChunk], c[kChunk];
  crmath::sincos_array(x, s, c, n);
  for (int i = 0; i < n; ++i) y[i] = s[i] + c[i];
}

const ArrayCase kArrayCases[] = {
    {"log_array (0, 1)", [](double x) { return std::log(x); }, crmath::log, crmath::log_array, 0, 1},
    {"sin_array [0, 2pi]", [](double x) { return std::sin(x); }, crmath::sin, crmath::sin_array, 0,
     6.283185307179586},
    {"sincos_array [-pi, pi]", [](double x) { return std::sin(x) + std::cos(x); },
     [](double x) {
       double s, c;
       crmath::sincos(x, s, c);
       return s + c;
     },
     sincos_array_sum, -3.141592653589793, 3.141592653589793},
};

double seconds_one_by_one(double (*f)(double), const std::vector<double>& xs, std::vector<double>& ys) {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < xs.size(); ++i) ys[i] = f(xs[i]);
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

double seconds_in_chunks(void (*f)(const double*, double*, int), const std::vector<double>& xs,
                         std::vector<double>& ys) {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < xs.size(); i += kChunk)
    f(xs.data() + i, ys.data() + i, static_cast<int>(std::min<size_t>(kChunk, xs.size() - i)));
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

void time_array_cases(size_t n, double (*unit)(uint64_t&), uint64_t& state, double& sink) {
  std::printf("\n%-22s %10s %10s %10s %7s\n", "many at once", "libc ns", "crmath ns", "array ns",
              "ratio");
  for (const ArrayCase& c : kArrayCases) {
    std::vector<double> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
      xs[i] = c.x_lo + (c.x_hi - c.x_lo) * unit(state);
      if (xs[i] == 0) xs[i] = c.x_hi / 2;
    }
    double best_libc = 1e30, best_scalar = 1e30, best_array = 1e30;
    for (int rep = 0; rep < 4; ++rep) {  // the first is a warm-up, then the best of three
      const double libc = seconds_one_by_one(c.libc, xs, ys);
      const double scalar = seconds_one_by_one(c.scalar, xs, ys);
      const double array = seconds_in_chunks(c.array, xs, ys);
      sink += ys[n / 2];
      if (rep == 0) continue;
      best_libc = std::min(best_libc, libc);
      best_scalar = std::min(best_scalar, scalar);
      best_array = std::min(best_array, array);
    }
    std::printf("%-22s %10.2f %10.2f %10.2f %7.2f\n", c.name, best_libc / n * 1e9,
                best_scalar / n * 1e9, best_array / n * 1e9, best_array / best_libc);
  }
}

double next_unit(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) * 0x1p-53;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--stages") == 0)
    return print_stages(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000000);
  const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000000;
  uint64_t state = 12345;
  auto unit = [&state]() { return next_unit(state); };
  std::printf("%-22s %10s %10s %7s %10s\n", "case", "libc ns", "crmath ns", "ratio", "exact path");
  double sink = 0, ratio_sum = 0;
  int cases = 0;
  for (const Case& c : kCases) {
    std::vector<double> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
      xs[i] = c.x_lo + (c.x_hi - c.x_lo) * unit();
      if (xs[i] == 0) xs[i] = c.x_hi / 2;
      ys[i] = c.y_lo + (c.y_hi - c.y_lo) * unit();
    }
    // Warm up both (the tables are built on first use), then take the best of three.
    seconds_for(c.libc, xs, ys, sink);
    seconds_for(c.ours, xs, ys, sink);
    double best_libc = 1e30, best_ours = 1e30;
    const unsigned long long slow_before = crmath::detail::slow_path_calls();
    for (int rep = 0; rep < 3; ++rep) {
      best_libc = std::min(best_libc, seconds_for(c.libc, xs, ys, sink));
      best_ours = std::min(best_ours, seconds_for(c.ours, xs, ys, sink));
    }
    const double slow = (crmath::detail::slow_path_calls() - slow_before) / (3.0 * n);
    const double libc_ns = best_libc / n * 1e9, ours_ns = best_ours / n * 1e9;
    std::printf("%-22s %10.2f %10.2f %7.2f %10.2e\n", c.name, libc_ns, ours_ns, ours_ns / libc_ns, slow);
    ratio_sum += ours_ns / libc_ns;
    ++cases;
  }
  std::printf("mean ratio %.2f\n", ratio_sum / cases);
  time_array_cases(n, next_unit, state, sink);
  return sink == 42.0 ? 1 : 0;  // keeps the calls alive
}
