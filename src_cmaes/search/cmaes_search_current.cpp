// The update current: one generation's adaptation as Hansen's tutorial
// states it ("The CMA Evolution Strategy: A Tutorial", arXiv:1604.00772,
// Appendix A, Fig. 6), with the active covariance update. The mean, the
// paths and C all learn from the same steps y = (x - m) / sigma of the
// offspring that the mean is recombined from.
#include "search/cmaes_search.h"

#include <cmath>
#include <cstring>

#include "crmath.h"

namespace cmaes_ls::detail {

double CMAESSearch::stepSizeRate() const { return current_ ? cur_.cs : st_.cs; }
double CMAESSearch::stepSizeDamping() const { return current_ ? cur_.damps : st_.damps; }
double CMAESSearch::covarianceRate() const { return current_ ? cur_.c1 + cur_.cmu : st_.ccov; }

void CMAESSearch::stepOf(const double* x, double* y, double* z) const {
  const double* B = s_.B.Store();
  for (int i = 0; i < N_; ++i) y[i] = (x[i] - xmean_[i]) / s_.sigma;
  for (int j = 0; j < N_; ++j) {
    double bty = 0.0;
    for (int i = 0; i < N_; ++i) bty += B[i * N_ + j] * y[i];
    z[j] = s_.D[j] > 0 ? bty / s_.D[j] : 0.0;
  }
}

void CMAESSearch::adaptCurrent() {
  stepsOfRanked();
  updatePathsCurrent();
  updateCovarianceCurrent();
  moveMeanAndStepSize();
}

// Row r of ys_ and zs_: the step of the offspring ranked r. An offspring
// evaluated where it was sampled keeps its deviates z and y = B D z (eq. 39);
// a repaired one's step is taken from the point evaluated.
void CMAESSearch::stepsOfRanked() {
  NEWMAT::Matrix& points = adaptationPoints();
  const int ld = arx_.Ncols();
  const double* px = points.Store();
  const double* sampled = arx_.Store();
  const double* z = arz_.Store();
  const double* bd = s_.BD.Store();
  for (int r = 0; r < generation_size_; ++r) {
    const int k = arindex_[r] - 1;
    double* y_r = ys_.data() + static_cast<size_t>(r) * N_;
    double* z_r = zs_.data() + static_cast<size_t>(r) * N_;
    bool unchanged = true;
    for (int i = 0; i < N_; ++i) {
      column_[i] = px[i * ld + k];
      unchanged = unchanged && column_[i] == sampled[i * ld + k];
    }
    if (!unchanged) {
      stepOf(column_.data(), y_r, z_r);
      continue;
    }
    for (int i = 0; i < N_; ++i) z_r[i] = z[i * ld + k];
    for (int i = 0; i < N_; ++i) {
      double step = 0.0;
      for (int j = 0; j < N_; ++j) step += bd[i * N_ + j] * z_r[j];
      y_r[i] = step;
    }
  }
  // <y>_w = sum_{i <= mu} w_i y_{i:lambda} (eq. 41), and its z likewise.
  for (int i = 0; i < N_; ++i) {
    double ysum = 0.0, zsum = 0.0;
    for (int r = 0; r < cur_.mu; ++r) {
      ysum += cur_.weights[r] * ys_[static_cast<size_t>(r) * N_ + i];
      zsum += cur_.weights[r] * zs_[static_cast<size_t>(r) * N_ + i];
    }
    ymean_[i] = ysum;
    zmean_current_[i] = zsum;
  }
}

// ps (eq. 43), hsig and pc (eq. 45).
void CMAESSearch::updatePathsCurrent() {
  const CurrentStrategy& c = cur_;
  // ps <- (1 - cs) ps + sqrt(cs (2 - cs) mueff) C^-1/2 <y>_w (eq. 43), where
  // C^-1/2 <y>_w = B D^-1 B^T B D <z>_w = B <z>_w.
  const double* B = s_.B.Store();
  const double ps_factor = std::sqrt(c.cs * (2 - c.cs) * c.mueff);
  double squares = 0.0;
  for (int i = 0; i < N_; ++i) {
    double bz = 0.0;
    for (int j = 0; j < N_; ++j) bz += B[i * N_ + j] * zmean_current_[j];
    s_.ps[i] = (1 - c.cs) * s_.ps[i] + ps_factor * bz;
    squares += s_.ps[i] * s_.ps[i];
  }
  norm_ps_ = std::sqrt(squares);
  // hsig = 1 if ||ps|| / sqrt(1 - (1 - cs)^(2 (g + 1))) < (1.4 + 2 / (n + 1))
  // E||N(0, I)|| (Fig. 6, under eq. 45), g + 1 the generations of this search.
  const double attenuation = std::sqrt(1 - crmath::pow(1 - c.cs, 2.0 * countiter_));
  hsig_ = norm_ps_ / attenuation < (1.4 + 2.0 / (N_ + 1)) * c.chiN ? 1.0 : 0.0;
  // pc <- (1 - cc) pc + hsig sqrt(cc (2 - cc) mueff) <y>_w (eq. 45).
  const double pc_factor = hsig_ * std::sqrt(c.cc * (2 - c.cc) * c.mueff);
  for (int i = 0; i < N_; ++i) s_.pc[i] = (1 - c.cc) * s_.pc[i] + pc_factor * ymean_[i];
}

// C from the new pc and the ranked steps (eqs. 46 and 47):
//   C <- (1 + c1 delta(hsig) - c1 - cmu sum_j w_j) C + c1 pc pc^T
//        + cmu sum_i w°_i y_i y_i^T,
// w°_i = w_i for w_i >= 0, else w_i n / ||C^-1/2 y_i||^2 = w_i n / ||z_i||^2,
// delta(hsig) = (1 - hsig) cc (2 - cc).
void CMAESSearch::updateCovarianceCurrent() {
  const CurrentStrategy& c = cur_;
  // An offspring that resample had to draw again comes from the
  // distribution cut by the box: the worst of those lie inwards of an active
  // face, and a negative update on them would shrink the variance across
  // that face faster than the mean reaches it. So they take no negative
  // weight; offspring inside the box as first sampled get the whole active
  // update.
  std::vector<double>& wcirc = order_scratch_;
  wcirc.assign(generation_size_, 0.0);
  double weight_sum = 0.0;
  for (int r = 0; r < generation_size_; ++r) {
    const bool active = redrawn_.empty() || !redrawn_[arindex_[r] - 1];
    const double w = active || c.weights[r] >= 0 ? c.weights[r] : 0.0;
    weight_sum += w;
    const double* z_r = zs_.data() + static_cast<size_t>(r) * N_;
    double zz = 0.0;
    for (int i = 0; i < N_; ++i) zz += z_r[i] * z_r[i];
    wcirc[r] = w >= 0 ? w : (zz > 0 ? w * N_ / zz : 0.0);
  }
  const double delta = (1 - hsig_) * c.cc * (2 - c.cc);
  const double decay = 1 + c.c1 * delta - c.c1 - c.cmu * weight_sum;
  double* C = s_.C.Store();
  for (int i = 0; i < N_; ++i)
    for (int j = 0; j < N_; ++j) {
      double rank_mu = 0.0;
      for (int r = 0; r < generation_size_; ++r) {
        const double* y_r = ys_.data() + static_cast<size_t>(r) * N_;
        rank_mu += wcirc[r] * y_r[i] * y_r[j];
      }
      C[i * N_ + j] = decay * C[i * N_ + j] + c.c1 * s_.pc[i] * s_.pc[j] + c.cmu * rank_mu;
    }
}

// m <- m + cm sigma <y>_w (eq. 42), then
// sigma <- sigma exp(cs / damps (||ps|| / E||N(0, I)|| - 1)) (eq. 44).
void CMAESSearch::moveMeanAndStepSize() {
  const CurrentStrategy& c = cur_;
  for (int i = 0; i < N_; ++i) xmean_[i] = xmean_[i] + c.cm * s_.sigma * ymean_[i];
  s_.sigma = s_.sigma * crmath::exp((c.cs / c.damps) * (norm_ps_ / c.chiN - 1));
}

}  // namespace cmaes_ls::detail
