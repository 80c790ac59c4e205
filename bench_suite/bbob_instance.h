// One instance of a function of COCO's bbob suite: what COCO's generator
// draws for it from the function and instance numbers.
#ifndef BENCH_SUITE_BBOB_INSTANCE_H
#define BENCH_SUITE_BBOB_INSTANCE_H

#include "bbob_legacy_random.h"

#include <vector>

namespace bench_suite {
namespace bbob {

struct Instance {
  int function = 0;  // 1 to 24
  int dim = 0;
  double fopt = 0.0;
  std::vector<double> xopt;   // where the minimum lies
  std::vector<double> shift;  // what the function subtracts from x (not always xopt)
  Matrix r1;                  // the rotation of seed + 10^6 (COCO's rot1)
  Matrix r2;                  // the rotation of the instance seed (COCO's rot2)
  Matrix m;                   // a product of them with a conditioning, where used
  std::vector<double> signs;  // +-1 per coordinate (Schwefel, Lunacek)
  // Gallagher's peaks: heights, centres (R y_k, dim x peaks, column k the
  // k-th peak) and each peak's diagonal scaling (peaks x dim).
  std::vector<double> peak_heights;
  Matrix peak_centres;
  Matrix peak_scales;
};

// Draws instance `instance` (>= 1) of function `function` (1 to 24) in
// dimension dim (2 to 40), as COCO does.
Instance drawInstance(int function, int dim, int instance);
// f(x) - f_opt of the instance, the offset not added (so that values close
// to the optimum keep their digits).
double evaluate(const Instance& in, const double* x);

}  // namespace bbob
}  // namespace bench_suite

#endif
