// The benchmark suite behind a C interface, for programs in other languages
// (the DEAP run loads it with ctypes): the same functions, instances and
// values as the C++ Problem, of the project's suite and of COCO's bbob.
#include "bbob_suite.h"
#include "suite.h"

#include <exception>
#include <vector>

extern "C" {

// The problem, or null when the name or the dimension is refused.
void* bench_suite_open(const char* name, int dim, int instance) {
  try {
    return new bench_suite::Problem(name, dim, instance);
  } catch (const std::exception&) {
    return nullptr;
  }
}

double bench_suite_value(const void* problem, const double* x) {
  return static_cast<const bench_suite::Problem*>(problem)->value(x);
}

void bench_suite_close(void* problem) { delete static_cast<bench_suite::Problem*>(problem); }

// COCO's bbob suite the same way, with its f_opt and optimum besides.
void* bbob_suite_open(const char* name, int dim, int instance) {
  try {
    return new bench_suite::bbob::Problem(name, dim, instance);
  } catch (const std::exception&) {
    return nullptr;
  }
}

double bbob_suite_value(const void* problem, const double* x) {
  return static_cast<const bench_suite::bbob::Problem*>(problem)->value(x);
}

double bbob_suite_fopt(const void* problem) {
  return static_cast<const bench_suite::bbob::Problem*>(problem)->fopt();
}

// Writes the optimum's dim values to out.
void bbob_suite_optimum(const void* problem, double* out) {
  const std::vector<double>& x = static_cast<const bench_suite::bbob::Problem*>(problem)->optimum();
  for (size_t i = 0; i < x.size(); ++i) out[i] = x[i];
}

void bbob_suite_close(void* problem) { delete static_cast<bench_suite::bbob::Problem*>(problem); }

}  // extern "C"
