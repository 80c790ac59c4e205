// Gallagher's Gaussian peaks functions, with 101 and with 21 peaks: the
// peaks drawn from the instance's generator, and the function they make.
#include "families.h"
#include "instance_random.h"
#include "transforms.h"

#include "crmath.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench_suite {

namespace {

// What tells the two functions apart.
struct PeakLayout {
  int count;            // peaks, the global one included
  double global_alpha;  // the global peak's conditioning alpha
  double reach;         // the peaks lie in reach [-5, 5]^n, the global one in reach [-4, 4]^n
};

const PeakLayout kManyPeaks = {101, 1000.0, 1.0};
const PeakLayout kFewPeaks = {21, 1000.0 * 1000.0, 0.98};

// 0 .. size-1 shuffled by Fisher-Yates, from the last place down: place k
// swaps with place floor(u (k + 1)).
std::vector<int> shuffledOrder(InstanceRandom& random, int size) {
  std::vector<int> order(size);
  std::iota(order.begin(), order.end(), 0);
  for (int k = size - 1; k > 0; --k) {
    const int j = static_cast<int>(random.uniform() * (k + 1));
    std::swap(order[k], order[j]);
  }
  return order;
}

// The global peak is 10 high, the others 1.1 to 9.1 in even steps.
double peakHeight(int peak, int count) {
  return peak == 0 ? 10.0 : 1.1 + 8.0 * (peak - 1) / (count - 2);
}

// alpha^(ratio(order[k]) / 2 - 1/4): the diagonal of Lambda^alpha, in a
// drawn order, over alpha^(1/4).
std::vector<double> peakCurvature(InstanceRandom& random, int dim, double alpha) {
  const std::vector<int> order = shuffledOrder(random, dim);
  std::vector<double> c(dim);
  for (int k = 0; k < dim; ++k) c[k] = crmath::pow(alpha, 0.5 * ratio(order[k], dim) - 0.25);
  return c;
}

// In order: the conditionings' order over the other peaks, the other
// peaks' centres (dim uniforms each), then each peak's order of its
// curvatures, the global peak's first.
void drawPeaks(Instance& in, InstanceRandom& random, const PeakLayout& layout) {
  const int n = in.dim, m = layout.count;
  const std::vector<int> exponent = shuffledOrder(random, m - 1);
  in.peaks.assign(m, Peak());
  for (double& v : in.xopt) v *= layout.reach;
  in.peaks[0].centre = in.xopt;
  for (int i = 1; i < m; ++i) {
    in.peaks[i].centre.resize(n);
    for (double& v : in.peaks[i].centre) v = layout.reach * (10.0 * random.uniform() - 5.0);
  }
  for (int i = 0; i < m; ++i) {
    Peak& p = in.peaks[i];
    const double alpha = i == 0 ? layout.global_alpha
                                : crmath::pow(1000.0, 2.0 * exponent[i - 1] / (m - 2));
    p.height = peakHeight(i, m);
    p.curvature = peakCurvature(random, n, alpha);
    p.rotated_centre = rotated(in.R, p.centre);
  }
}

}  // namespace

void manyPeaks(Instance& in, InstanceRandom& random) { drawPeaks(in, random, kManyPeaks); }
void fewPeaks(Instance& in, InstanceRandom& random) { drawPeaks(in, random, kFewPeaks); }

// T_osz(10 - max over the peaks of height exp(-q / (2n)))^2 + penalty:
// 0 at the global peak, whose height is the only one of 10.
double gaussianPeaks(const Instance& in, const double* x) {
  const int n = in.dim;
  std::vector<double> rx(n);
  in.R.apply(x, rx.data());
  double highest = 0.0;
  for (const Peak& p : in.peaks) {
    double q = 0.0;
    for (int k = 0; k < n; ++k) {
      const double d = rx[k] - p.rotated_centre[k];
      q += p.curvature[k] * d * d;
    }
    highest = std::max(highest, p.height * crmath::exp(-q / (2.0 * n)));
  }
  const double t = oscillate(10.0 - highest);
  return t * t + boundaryPenalty(x, n);
}

}  // namespace bench_suite
