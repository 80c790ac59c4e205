// pycma's BoundTransform: each coordinate mapped into its interval.
#include "box/bound_transform.h"

#include <algorithm>
#include <cmath>

namespace cmaes_ls::detail {

namespace {

// pycma's margin_width2: a twentieth of the bound's size, at least 1/20.
double margin(double bound, double width) {
  return std::min(width / 2, std::max(std::fabs(bound), 1.0) / 20);
}

}  // namespace

BoundTransform::BoundTransform(const std::vector<double>& lower, const std::vector<double>& upper)
    : lower_(lower), upper_(upper), al_(lower.size()), au_(lower.size()) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    al_[i] = margin(lower[i], upper[i] - lower[i]);
    au_[i] = margin(upper[i], upper[i] - lower[i]);
  }
}

// The map is symmetric about lb - al and ub + au, so x is folded into
// [lb - al, ub + au] by its remainder over the period (fmod is exact) and
// a reflection of the second half-period.
double BoundTransform::intoInvertibleDomain(int i, double x) const {
  const double start = lower_[i] - al_[i];
  const double width = (upper_[i] + au_[i]) - start;
  const double end = start + width;
  if (!(width > 0)) return lower_[i];  // a degenerate interval
  if (x >= start && x <= end) return x;
  if (!std::isfinite(x)) return x;
  // One reflection covers the next half-period on either side exactly.
  if (x < start && x >= start - width) return start + (start - x);
  if (x > end && x <= end + width) return end - (x - end);
  double t = std::fmod(x - start, 2 * width);
  if (t < 0) t += 2 * width;
  if (t > width) t = 2 * width - t;
  return start + t;
}

// Quadratic pieces lb + (x - (lb - al))^2 / (4 al) and
// ub - (x - (ub + au))^2 / (4 au) meet the identity at lb + al and ub - au
// with slope 1 (pycma's BoxConstraintsLinQuadTransformation).
double BoundTransform::map(int i, double x) const {
  const double lb = lower_[i], ub = upper_[i], al = al_[i], au = au_[i];
  if (!(ub > lb)) return lb;  // a degenerate interval, or a NaN
  if (!std::isfinite(x)) return x;
  x = intoInvertibleDomain(i, x);
  double y = x;
  if (x < lb + al)
    y = lb + (x - (lb - al)) * (x - (lb - al)) / (4 * al);
  else if (x > ub - au)
    y = ub - (x - (ub + au)) * (x - (ub + au)) / (4 * au);
  // Rounding must not leave the box.
  return std::min(std::max(y, lb), ub);
}

// The quadratic pieces solved for x on the side of the identity.
double BoundTransform::inverse(int i, double y) const {
  const double lb = lower_[i], ub = upper_[i], al = al_[i], au = au_[i];
  if (!(ub > lb)) return lb;
  y = std::min(std::max(y, lb), ub);
  if (y < lb + al) return lb - al + 2 * std::sqrt(al * (y - lb));
  if (y > ub - au) return ub + au - 2 * std::sqrt(au * (ub - y));
  return y;
}

double BoundTransform::preimageNear(int i, double y, double near) const {
  const double base = inverse(i, y);
  const double start = lower_[i] - al_[i];
  const double period = 2 * ((upper_[i] + au_[i]) - start);
  if (!(period > 0) || !std::isfinite(near)) return base;
  const double mirror = 2 * start - base;
  const double a = base + period * std::round((near - base) / period);
  const double b = mirror + period * std::round((near - mirror) / period);
  return std::fabs(a - near) <= std::fabs(b - near) ? a : b;
}

}  // namespace cmaes_ls::detail
