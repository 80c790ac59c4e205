// Searches random arguments for the hardest to round: those whose exact
// value lies nearest to the midpoint between two doubles. The fast path
// sends exactly such arguments to the exact path, so only those are
// measured with MPFR. Prints the closest as lines of a test table.
//   find_hard_cases FUNCTION SAMPLES [KEEP [second]]   (FUNCTION: exp log sin cos pow)
// With "second" it keeps instead the closest that the first stage sends to
// the second and that the second rounds (tests/data/crmath_second_stage_cases.inc).
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crmath.h"
#include "slow_path.h"
#include "stage_counts.h"

namespace {

struct Hard {
  double x, y, result;
  double closeness;  // -log2 of the distance to the midpoint, in ulps
};

uint64_t state = 0x2545f4914f6cdd1dULL;
double unit() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<double>(state >> 11) * 0x1p-53;
}

// A function of slow_path.h's list: crmath's evaluation and MPFR's, at
// whatever precision r has.
struct Function {
  const char* name;
  double (*crmath)(double x, double y);
  int (*exact)(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y);
};

#define CRMATH_UNPACK(...) __VA_ARGS__
#define CRMATH_FUNCTION_ROW(name, mpfr_function, parameters, arguments)                       \
  {#name, [](double x, double y) { return (void)y, crmath::name arguments; },                 \
   [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y) {                                            \
     return (void)y, mpfr_function(r, CRMATH_UNPACK arguments, MPFR_RNDN);                    \
   }},
const Function kFunctions[] = {CRMATH_EXACT_FUNCTIONS(CRMATH_FUNCTION_ROW)};
#undef CRMATH_FUNCTION_ROW
#undef CRMATH_UNPACK

// Where each searched function draws its arguments: the ranges that matter.
struct Draw {
  const char* name;
  void (*draw)(double& x, double& y);
};

const Draw kDraws[] = {
    {"exp", [](double& x, double&) { x = -20 + 40 * unit(); }},
    {"log", [](double& x, double&) { x = std::ldexp(1 + unit(), static_cast<int>(unit() * 80) - 40); }},
    {"sin", [](double& x, double&) { x = -7 + 14 * unit(); }},
    {"cos", [](double& x, double&) { x = -7 + 14 * unit(); }},
    {"pow",
     [](double& x, double& y) {
       x = 10 * unit();
       y = -10 + 20 * unit();
     }},
};

const Function* function_named(const std::string& name) {
  for (const Function& f : kFunctions)
    if (name == f.name) return &f;
  return nullptr;
}

const Draw* draw_named(const std::string& name) {
  for (const Draw& d : kDraws)
    if (name == d.name) return &d;
  return nullptr;
}

// Distance of the exact value to the nearest midpoint, as -log2(ulps).
double closeness(const Function& f, double x, double y, double& result) {
  mpfr_t a, b, r, mid;
  mpfr_inits2(256, a, b, r, mid, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_set_d(b, y, MPFR_RNDN);
  f.exact(r, a, b);
  result = mpfr_get_d(r, MPFR_RNDN);
  const double down = mpfr_get_d(r, MPFR_RNDD);
  const double up = std::nextafter(down, INFINITY);
  mpfr_set_d(mid, down, MPFR_RNDN);
  mpfr_add_d(mid, mid, (up - down) / 2, MPFR_RNDN);
  mpfr_sub(mid, r, mid, MPFR_RNDN);
  mpfr_div_d(mid, mid, up - down, MPFR_RNDN);
  mpfr_abs(mid, mid, MPFR_RNDN);
  const double c = mpfr_zero_p(mid) ? 300.0 : -std::log2(mpfr_get_d(mid, MPFR_RNDN));
  mpfr_clears(a, b, r, mid, static_cast<mpfr_ptr>(nullptr));
  return c;
}

int usage() {
  std::fprintf(stderr, "usage: find_hard_cases FUNCTION SAMPLES [KEEP [second]]   (FUNCTION:");
  for (const Draw& d : kDraws) std::fprintf(stderr, " %s", d.name);
  std::fprintf(stderr, ")\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string f = argv[1];
  const Function* function = function_named(f);
  const Draw* draw = draw_named(f);
  if (function == nullptr || draw == nullptr) return usage();
  const long samples = std::atol(argv[2]);
  const size_t keep = argc > 3 ? std::atol(argv[3]) : 8;
  const bool second_stage = argc > 4 && std::string(argv[4]) == "second";
  std::vector<Hard> found;
  for (long i = 0; i < samples; ++i) {
    double x = 0, y = 0;
    draw->draw(x, y);
    const unsigned long long before = crmath::detail::slow_path_calls();
    const unsigned long long second_before = crmath::detail::second_stage_calls();
    function->crmath(x, y);
    const bool exact_path = crmath::detail::slow_path_calls() != before;
    const bool second_decided = !exact_path && crmath::detail::second_stage_calls() != second_before;
    if (second_stage ? !second_decided : !exact_path) continue;
    Hard h{x, y, 0, 0};
    h.closeness = closeness(*function, x, y, h.result);
    found.push_back(h);
  }
  std::sort(found.begin(), found.end(), [](const Hard& a, const Hard& b) { return a.closeness > b.closeness; });
  if (found.size() > keep) found.resize(keep);
  for (const Hard& h : found)
    std::printf("    {\"%s\", %a, %a, %a},  // 2^-%.1f ulp from a midpoint\n", f.c_str(), h.x, h.y,
                h.result, h.closeness);
  return 0;
}
