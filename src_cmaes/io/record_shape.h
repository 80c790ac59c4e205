// Whether a search record's matrices have the sizes of its dimension.
// Internal to the library; not installed.
#ifndef CMAES_RECORD_SHAPE_H
#define CMAES_RECORD_SHAPE_H

#include "cmaes.h"

namespace cmaes_ls::detail {

// True when every matrix of the record is of an n-dimensional run, as it
// always is unless a caller resized one by hand. The run's loops over the
// stores, and the record's text form, rely on it.
inline bool shapedAs(const LocalSearchParamsCMAES& r, int n) {
  return n >= 1 && r.B.Nrows() == n && r.B.Ncols() == n && r.BD.Nrows() == n &&
         r.BD.Ncols() == n && r.C.Nrows() == n && r.C.Ncols() == n && r.D.Nrows() == n &&
         r.pc.Nrows() == n && r.ps.Nrows() == n;
}

}  // namespace cmaes_ls::detail

#endif
