// Injected points: solutions the caller proposes take the place of the
// first offspring of the next generation (pycma's inject; Hansen 2011,
// "Injecting external solutions into CMA-ES", arXiv:1110.4181).
#include "search/cmaes_search.h"

#include <algorithm>
#include <cmath>

namespace cmaes_ls::detail {

void CMAESSearch::inject(const double* points, int count) {
  if (count > 0) injected_.insert(injected_.end(), points, points + static_cast<size_t>(count) * N_);
}

// Each injected point is first brought into the box (under transform to a
// point the map takes there), then its step from the mean is shortened to
// the length c_y = sqrt(n) + 2n / (n + 2) in the norm of the sampling
// distribution, ||C^-1/2 (x - m)|| / sigma (Hansen 2011, eq. 4 and its
// default). Its deviates are that step's z, so the update treats it as any
// offspring.
void CMAESSearch::placeInjected(int sampled) {
  injected_now_ = 0;
  const int rows = static_cast<int>(injected_.size()) / N_;
  const int count = std::min(rows, sampled);
  const int ld = arx_.Ncols();
  double* x = arx_.Store();
  double* z = arz_.Store();
  const double* bd = s_.BD.Store();
  const double cap = std::sqrt(static_cast<double>(N_)) + 2.0 * N_ / (N_ + 2);
  std::vector<double> point(N_), y(N_), step(N_);
  for (int k = 0; k < count; ++k) {
    const double* p = injected_.data() + static_cast<size_t>(k) * N_;
    for (int i = 0; i < N_; ++i) {
      point[i] = p[i];
      if (problem_.lower.empty()) continue;
      point[i] = std::min(std::max(point[i], problem_.lower[i]), problem_.upper[i]);
      // Under transform the objective sees map(x): of the points that map
      // to the one given, the nearest to the mean keeps the step short.
      if (transform_) point[i] = transform_->preimageNear(i, point[i], xmean_[i]);
    }
    stepOf(point.data(), y.data(), step.data());
    double squares = 0.0;
    for (int i = 0; i < N_; ++i) squares += step[i] * step[i];
    const double length = std::sqrt(squares);
    if (length > cap) {
      for (int i = 0; i < N_; ++i) step[i] *= cap / length;
      for (int i = 0; i < N_; ++i) {
        double by = 0.0;
        for (int j = 0; j < N_; ++j) by += bd[i * N_ + j] * step[j];
        point[i] = xmean_[i] + s_.sigma * by;
      }
    }
    for (int i = 0; i < N_; ++i) {
      x[i * ld + k] = point[i];
      z[i * ld + k] = step[i];
    }
  }
  injected_.erase(injected_.begin(), injected_.begin() + static_cast<size_t>(count) * N_);
  injected_now_ = count;
}

}  // namespace cmaes_ls::detail
