// pycma's further termination criteria, with its option names (Hansen,
// pycma's CMAOptions; tolstagnation as in Hansen 2009, "Benchmarking a
// BI-population CMA-ES on the BBOB-2009 function testbed"), tested after
// the classic rules.
#include "search/cmaes_search.h"

#include "search/cmaes_strategy.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace cmaes_ls::util;  // the library's helpers

namespace cmaes_ls::detail {

namespace {

bool anyFurtherRule(const CMAESStopRules& r) {
  return r.ftarget > -std::numeric_limits<double>::infinity() || r.maxiter > 0 || r.timeout > 0 ||
         r.tolfunhist > 0 || r.tolflatfitness > 0 || r.tolfacupx > 0 || r.tolstagnation > 0 ||
         r.noeffectaxis != 0 || r.noeffectcoord != 0;
}

// The median of the values in [first, last), NaN after every number.
double medianOf(std::vector<double>::const_iterator first, std::vector<double>::const_iterator last,
                std::vector<double>& scratch) {
  scratch.assign(first, last);
  const std::size_t mid = scratch.size() / 2;
  std::nth_element(scratch.begin(), scratch.begin() + mid, scratch.end(),
                   [](double a, double b) { return orderedNanLast(a, b); });
  return scratch[mid];
}

// The at most 20000 generations that tolstagnation keeps.
const std::size_t kStagnationKept = 20000;

}  // namespace

bool CMAESSearch::stops(CMAESStop reason) {
  reason_ = reason;
  return true;
}

// The generation's best and median raw fitness.
void CMAESSearch::noteGenerationHistory() {
  std::vector<double> values(arfitness_raw_.Store(), arfitness_raw_.Store() + generation_size_);
  best_all_.push_back(fit_actual_);
  median_all_.push_back(medianOf(values.begin(), values.end(), median_scratch_));
  if (best_all_.size() > kStagnationKept) {
    best_all_.erase(best_all_.begin());
    median_all_.erase(median_all_.begin());
  }
}

// Over the last 20% of the generations (at least 120 + 30 N / lambda): the
// newest 30% no better, in the median, than the oldest 30%, for the best
// values and for the medians alike.
bool CMAESSearch::stagnated() const {
  const std::size_t window = std::max<std::size_t>(
      static_cast<std::size_t>(120 + 30.0 * N_ / st_.lambda), countiter_ / 5);
  if (best_all_.size() < window) return false;
  const std::size_t part = std::max<std::size_t>(1, window * 3 / 10);
  std::vector<double> scratch;
  for (const std::vector<double>* h : {&best_all_, &median_all_}) {
    const auto begin = h->end() - static_cast<std::ptrdiff_t>(window);
    const double oldest = medianOf(begin, begin + static_cast<std::ptrdiff_t>(part), scratch);
    const double newest = medianOf(h->end() - static_cast<std::ptrdiff_t>(part), h->end(), scratch);
    if (newest < oldest) return false;
  }
  return true;
}

// Axis (generation mod N) of B D, scaled by 0.1 sigma, moves no
// coordinate of the mean.
bool CMAESSearch::axisWithoutEffect() const {
  const int axis = countiter_ % N_;
  for (int i = 0; i < N_; ++i)
    if (xmean_[i] + 0.1 * s_.sigma * s_.BD[i][axis] != xmean_[i]) return false;
  return true;
}

bool CMAESSearch::coordinateWithoutEffect() const {
  for (int i = 0; i < N_; ++i)
    if (xmean_[i] + 0.2 * s_.sigma * std::sqrt(s_.C[i][i]) == xmean_[i]) return true;
  return false;
}

// Comparisons with a NaN are false, so a NaN never stops a search.
bool CMAESSearch::furtherRuleFires() {
  const CMAESStopRules& r = options_.stop;
  if (!anyFurtherRule(r)) return false;
  if (fit_better_ <= r.ftarget) return stops(CMAESStop::ftarget);
  if (r.maxiter > 0 && countiter_ >= r.maxiter) return stops(CMAESStop::maxiter);
  if (r.timeout > 0) {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started_;
    if (spent.count() >= r.timeout) return stops(CMAESStop::timeout);
  }
  if (r.tolfunhist > 0 && best_history_.size() == tolfunWindow(N_, st_.lambda)) {
    const auto range = std::minmax_element(best_history_.begin(), best_history_.end());
    if (*range.second - *range.first < r.tolfunhist) return stops(CMAESStop::tolfunhist);
  }
  if (r.tolflatfitness > 0 && flat_run_ > r.tolflatfitness) return stops(CMAESStop::tolflatfitness);
  if (r.tolfacupx > 0) {
    double widest = 0.0;
    for (int i = 0; i < N_; ++i) widest = std::max(widest, std::sqrt(s_.C[i][i]));
    if (s_.sigma * widest > r.tolfacupx * start_sigma_) return stops(CMAESStop::tolfacupx);
  }
  if (r.tolstagnation > 0 && countiter_ > r.tolstagnation && stagnated())
    return stops(CMAESStop::tolstagnation);
  if (r.noeffectaxis != 0 && axisWithoutEffect()) return stops(CMAESStop::noeffectaxis);
  if (r.noeffectcoord != 0 && coordinateWithoutEffect()) return stops(CMAESStop::noeffectcoord);
  return false;
}

}  // namespace cmaes_ls::detail
