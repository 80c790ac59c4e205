// Restarting a record whose state is no longer finite. Applied again and
// again, a record can wear out: on flat fitness values the step size grows
// without bound until it overflows, and from there the mean, the paths and
// C follow. Such a record is restarted before the next generation samples.
#include "search/cmaes_search.h"

#include "linalg/cmaes_kernels.h"
#include "search/notices.h"

#include <cmath>
#include <iostream>

using namespace NEWMAT;

namespace cmaes_ls::detail {

namespace {

// The step size of a restart when the record's maxsigma is of no use.
const double kRestartSigma = 1.0;

bool allFinite(const GeneralMatrix& m, ThreadPool* pool = nullptr) {
  return cmaes_kernels::allFinite(m.Store(), m.Storage(), pool);
}

}  // namespace

bool CMAESSearch::recordFinite() const {
  ThreadPool* pool = pool_.get();
  return std::isfinite(s_.sigma) && allFinite(s_.C, pool) && allFinite(s_.B, pool) &&
         allFinite(s_.D) && allFinite(s_.BD, pool) && allFinite(s_.pc) && allFinite(s_.ps);
}

// Identity covariance, zero paths and the step size of the last improvement
// when it is a usable one. A mean that is no longer finite goes back to the
// best point so far; when that is not finite either (a starting point with
// such a coordinate), nothing can help and the mean stays.
void CMAESSearch::restartIfWornOut() {
  const bool mean_lost = !allFinite(xmean_) && allFinite(better_);
  if (!worn_ && !mean_lost && recordFinite()) return;
  if (mean_lost) xmean_ = better_;
  const double m = s_.maxsigma;
  const double sigma = (std::isfinite(m) && m > 0) ? m : kRestartSigma;
  s_.reset(sigma);
  bd_is_product_ = false;
  worn_ = false;
  traceRestart(sigma);
}

void CMAESSearch::traceRestart(double sigma) const {
  notice("CMAESC: the search state was no longer finite; restarted with sigma " +
         asCoutPrints(sigma));
}

}  // namespace cmaes_ls::detail
