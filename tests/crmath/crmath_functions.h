// The functions of slow_path.h's list as one table for the tests, by name:
// crmath's, the oracle's (MPFR, in the range the caller has set) and the C
// library's, each taking (x, y) whatever its arity.
#ifndef TESTS_CRMATH_FUNCTIONS_H
#define TESTS_CRMATH_FUNCTIONS_H

#include <cmath>
#include <cstdlib>
#include <string>

#include "crmath.h"
#include "crmath_oracle.h"
#include "slow_path.h"

namespace crmath_test {

struct Function {
  const char* name;
  double (*crmath)(double x, double y);
  double (*exact)(double x, double y);
  double (*c_library)(double x, double y);
};

#define CRMATH_TEST_UNPACK(...) __VA_ARGS__
#define CRMATH_TEST_ROW(name, mpfr_function, parameters, arguments)                                      \
  {#name, [](double x, double y) { return (void)y, crmath::name arguments; },                            \
   [](double x, double y) { return (void)y, oracle::exact(mpfr_function, CRMATH_TEST_UNPACK arguments); }, \
   [](double x, double y) { return (void)y, std::name arguments; }},
const Function kFunctions[] = {CRMATH_EXACT_FUNCTIONS(CRMATH_TEST_ROW)};
#undef CRMATH_TEST_ROW
#undef CRMATH_TEST_UNPACK

// A name no row has is a mistake in a test's table: stop at once.
inline const Function& function(const std::string& name) {
  for (const Function& f : kFunctions)
    if (name == f.name) return f;
  std::abort();
}

}  // namespace crmath_test

#endif
