// A search record's adapted values as one vector, for tests that compare two
// records bit for bit: sigma, maxsigma, then B, BD, C, D, pc and ps as stored.
#ifndef TESTS_CMAES_RECORD_BITS_H
#define TESTS_CMAES_RECORD_BITS_H

#include <initializer_list>
#include <vector>

#include "cmaes.h"

inline std::vector<double> recordBits(const LocalSearchParamsCMAES& r) {
  std::vector<double> v{r.sigma, r.maxsigma};
  for (const NEWMAT::GeneralMatrix* m : std::initializer_list<const NEWMAT::GeneralMatrix*>{
           &r.B, &r.BD, &r.C, &r.D, &r.pc, &r.ps})
    v.insert(v.end(), m->Store(), m->Store() + m->Storage());
  return v;
}

#endif
