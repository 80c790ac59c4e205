// The box methods transform and resample: each hands the objective points
// of the box only and adds no penalty, so the selection sees raw values.
#include "search/cmaes_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cmaes_ls::detail {

namespace {

// The cmaes package's bound on the draws for one offspring before it is
// clipped (CMA.ask, n_max_resampling).
const int kMaxResamples = 100;

}  // namespace

bool CMAESSearch::ownBoxMethod() const {
  return box_ != CMAESBoxHandling::classic && !problem_.lower.empty();
}

// Under transform the strategy learns from points that are not mapped
// into the box (pycma adapts on the genotype): with the classic update the
// points as sampled (its paths follow their deviates); with the current
// update, whose steps are taken from the points, each folded into the
// domain [lb - al, ub + au] where the map is one to one (pycma's
// shift_or_mirror_into_invertible_domain), which maps where the sampled
// point maps. The mean then stays within that domain instead of drifting
// over copies of the problem mirrored by the map, and steps that crossed
// a mirror are taken back across it. Otherwise the points evaluated.
NEWMAT::Matrix& CMAESSearch::adaptationPoints() {
  if (transform_) return current_ ? folded_ : arx_;
  return arxvalid_;
}

bool CMAESSearch::columnInBox(int k) const {
  const int ld = arx_.Ncols();
  const double* x = arx_.Store();
  for (int i = 0; i < N_; ++i) {
    const double v = x[i * ld + k];
    if (!(v >= problem_.lower[i] && v <= problem_.upper[i])) return false;
  }
  return true;
}

// Offspring outside the box are drawn again from the same distribution,
// then clipped if still outside (the cmaes package, CMA.ask and
// _repair_infeasible_params); injected ones are kept.
void CMAESSearch::resampleIntoBox(int k) {
  const int ld = arx_.Ncols();
  double* x = arx_.Store();
  double* z = arz_.Store();
  const double* bd = s_.BD.Store();
  for (int tries = 0; tries < kMaxResamples && !columnInBox(k); ++tries) {
    redrawn_[k] = true;
    source_.normals(column_.data(), N_);
    for (int i = 0; i < N_; ++i) z[i * ld + k] = column_[i];
    for (int i = 0; i < N_; ++i) {
      double step = 0.0;
      for (int j = 0; j < N_; ++j) step += bd[i * N_ + j] * column_[j];
      x[i * ld + k] = xmean_[i] + s_.sigma * step;
    }
  }
}

// Every sampled offspring mapped (transform) or resampled and clipped
// (resample) into arxvalid; those with a coordinate that is not finite are
// not evaluated and rank last, as with the classic handler.
void CMAESSearch::repairOwnWay() {
  asked_.clear();
  redrawn_.assign(generation_size_, false);
  const int ld = arx_.Ncols();
  const double* x = arx_.Store();
  double* valid = arxvalid_.Store();
  for (int k = 0; k < generation_size_; ++k) {
    if (box_ == CMAESBoxHandling::resample && k >= injected_now_) resampleIntoBox(k);
    bool finite = true;
    for (int i = 0; i < N_; ++i) {
      const double v = x[i * ld + k];
      const double into = transform_ ? transform_->map(i, v)
                                     : std::min(std::max(v, problem_.lower[i]), problem_.upper[i]);
      valid[i * ld + k] = into;
      if (transform_ && current_)
        folded_.Store()[i * ld + k] = transform_->intoInvertibleDomain(i, v);
      finite = finite && std::isfinite(into);
    }
    arfitness_raw_[k] = std::numeric_limits<double>::quiet_NaN();
    if (finite) asked_.push_back(k);
  }
}

void CMAESSearch::copyRawToSelection() {
  std::copy(arfitness_raw_.Store(), arfitness_raw_.Store() + generation_size_, arfitness_sel_.Store());
}

}  // namespace cmaes_ls::detail
