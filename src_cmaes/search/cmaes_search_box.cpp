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

// The mean and the paths learn from the points sampled under transform
// (pycma adapts on the genotype), from the evaluated ones otherwise.
NEWMAT::Matrix& CMAESSearch::adaptationPoints() {
  return transform_ ? arx_ : arxvalid_;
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
  redrawn_.assign(lambda_, false);
  const int ld = arx_.Ncols();
  const double* x = arx_.Store();
  double* valid = arxvalid_.Store();
  for (int k = 0; k < lambda_; ++k) {
    if (box_ == CMAESBoxHandling::resample && k >= injected_now_) resampleIntoBox(k);
    bool finite = true;
    for (int i = 0; i < N_; ++i) {
      const double v = x[i * ld + k];
      const double into = transform_ ? transform_->map(i, v)
                                     : std::min(std::max(v, problem_.lower[i]), problem_.upper[i]);
      valid[i * ld + k] = into;
      finite = finite && std::isfinite(into);
    }
    arfitness_raw_[k] = std::numeric_limits<double>::quiet_NaN();
    if (finite) asked_.push_back(k);
  }
}

void CMAESSearch::copyRawToSelection() {
  std::copy(arfitness_raw_.Store(), arfitness_raw_.Store() + lambda_, arfitness_sel_.Store());
}

}  // namespace cmaes_ls::detail
