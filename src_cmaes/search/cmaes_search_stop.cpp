// The optional stop rules, tested after every adapted generation.
#include "search/cmaes_search.h"

#include <algorithm>
#include <cmath>

namespace cmaes_ls::detail {

// Generations whose best fitness tolfun looks back on, as pycma counts them.
std::size_t tolfunWindow(int N, int lambda) {
  return static_cast<std::size_t>(10 + std::ceil(30.0 * N / lambda));
}

void CMAESSearch::noteGenerationBest() {
  best_history_.push_back(fit_actual_);
  const std::size_t window = tolfunWindow(N_, st_.lambda);
  if (best_history_.size() > window)
    best_history_.erase(best_history_.begin(), best_history_.end() - window);
}

// Each rule's quantity, in the order of CMAESStop; comparisons with a NaN
// are false, so a NaN never stops a search.
bool CMAESSearch::stopRuleFires() {
  const CMAESStopRules& r = options_.stop;
  if (!(r.tolfun > 0 || r.tolx > 0 || r.tolupsigma > 0 || r.stagnation > 0 || r.max_condition > 0))
    return furtherRuleFires();
  if (r.tolfun > 0 && best_history_.size() == tolfunWindow(N_, st_.lambda)) {
    double lo = best_history_[0], hi = best_history_[0];
    for (const double v : best_history_) lo = std::min(lo, v), hi = std::max(hi, v);
    for (int k = 0; k < generation_size_; ++k)
      lo = std::min(lo, arfitness_raw_[k]), hi = std::max(hi, arfitness_raw_[k]);
    if (hi - lo < r.tolfun) {
      reason_ = CMAESStop::tolfun;
      return true;
    }
  }
  if (r.tolx > 0) {
    double widest = 0.0;
    for (int i = 0; i < N_; ++i)
      widest = std::max(widest, std::max(std::fabs(s_.pc[i]), std::sqrt(s_.C[i][i])));
    if (s_.sigma * widest < r.tolx) {
      reason_ = CMAESStop::tolx;
      return true;
    }
  }
  double min_axis = s_.D[0], max_axis = s_.D[0];
  for (int i = 1; i < N_; ++i) min_axis = std::min(min_axis, s_.D[i]), max_axis = std::max(max_axis, s_.D[i]);
  if (r.tolupsigma > 0 && s_.sigma / start_sigma_ > r.tolupsigma * max_axis) {
    reason_ = CMAESStop::tolupsigma;
    return true;
  }
  if (r.stagnation > 0 && since_improved_ >= r.stagnation) {
    reason_ = CMAESStop::stagnation;
    return true;
  }
  if (r.max_condition > 0 && (max_axis / min_axis) * (max_axis / min_axis) > r.max_condition) {
    reason_ = CMAESStop::condition;
    return true;
  }
  return furtherRuleFires();
}

}  // namespace cmaes_ls::detail
