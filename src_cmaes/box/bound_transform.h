// The box method `transform`: pycma's BoundTransform, a smooth periodic map
// of the whole real line onto each coordinate's interval. Internal.
#ifndef CMAES_BOUND_TRANSFORM_H
#define CMAES_BOUND_TRANSFORM_H

#include <vector>

namespace cmaes_ls::detail {

// Per coordinate, with margins al = min((ub - lb) / 2, max(|lb|, 1) / 20)
// and au likewise (pycma's default margin_width2): the identity on
// [lb + al, ub - au], a quadratic within al of lb and within au of ub, so the
// map is continuously differentiable, bijective from [lb - al, ub + au]
// onto [lb, ub], and mirrored outside that domain with period
// 2 (ub - lb + al + au) (pycma, cma.transformations.
// BoxConstraintsLinQuadTransformation).
class BoundTransform {
public:
  BoundTransform(const std::vector<double>& lower, const std::vector<double>& upper);
  // The point of the box that the objective sees for the sampled x.
  double map(int i, double x) const;
  // A point of the invertible domain that maps to y, y in the box.
  double inverse(int i, double y) const;
  // Of the points that map to y, the one nearest to near: inverse(y) or its
  // mirror image at lb - al, shifted by whole periods.
  double preimageNear(int i, double y, double near) const;

  // The point of [lb - al, ub + au] that maps where x maps: x shifted by
  // whole periods and mirrored (pycma's shift_or_mirror_into_invertible_domain).
  double intoInvertibleDomain(int i, double x) const;

private:
  std::vector<double> lower_, upper_, al_, au_;
};

}  // namespace cmaes_ls::detail

#endif
