// Callers written against the installed headers of earlier releases keep
// compiling and linking: the interface's helpers, the box handler with its
// check and avanzed arguments, the facade's protected members, and the
// deprecated spelling <cmaes_ls/spread_history.h>.
#include <cmaes_ls/cmaes.h>
#include <cmaes_ls/cmaescb.h>
#include <cmaes_ls/newutil.h>
#include <cmaes_ls/spread_history.h>  // deprecated, kept for 1.x

#include <iostream>

namespace {

double sphere(double* x, int n, void*) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

// A derived facade reads the protected members, as the interface allows.
class Facade : public CMAESC {
public:
  using CMAESC::CMAESC;
  bool checkBound() const { return m_check_bound; }
  bool hasBox() const { return m_mins != nullptr && m_maxs != nullptr; }
};

}  // namespace

int main() {
  Facade facade(sphere, 3, -1.0, 1.0);
  double lower[3] = {-1.0, -1.0, -1.0}, upper[3] = {1.0, 1.0, 1.0};
  CMAESBnd handler(lower, upper, 3, 1, 1);
  SpreadHistory history;
  history.push(2.0);
  history.push(0.5);
  NEWMAT::RowVector row(4);
  row << 4.0 << 1.0 << 3.0 << 2.0;
  int percent[1] = {50};
  const NEWMAT::Matrix middle = cmaes_ls::util::myprctile(row, percent, 1);
  const bool ok = facade.hasBox() && !facade.checkBound() && history.minPositive() == 0.5 &&
                  cmaes_ls::util::pow2_double(3.0) == 9.0 && middle.Nrows() * middle.Ncols() == 1;
  std::cout << (ok ? "old spellings: ok" : "old spellings: wrong") << "\n";
  return ok ? 0 : 1;
}
