// The trace of a search: what each point of the run prints when the trace
// is on (see debug_at).
#include "search/cmaes_search.h"

#include <iostream>

// Stream output of matrices; it needs <iostream> seen first.
#include <newmat/newmatap.h>
#include <newmat/newmatio.h>

namespace cmaes_ls::detail {

void CMAESSearch::traceSettings() const {
  if (!debug_) return;
  std::cout << "xmean: \n" << xmean_ << std::endl;
  std::cout << "C: \n" << s_.C << std::endl;
  std::cout << "B: \n" << s_.B << std::endl;
  std::cout << "sigma: " << s_.sigma << std::endl;
  std::cout << "Lambda: " << st_.lambda << std::endl;
  std::cout << "Mu: " << st_.mu << std::endl;
  std::cout << "Weights: \n" << st_.raw_weights << std::endl;
  std::cout << "mueff " << st_.mueff << std::endl;
  std::cout << "cc: " << st_.cc << std::endl;
  std::cout << "cs: " << st_.cs << std::endl;
  std::cout << "ccov: " << st_.ccov << std::endl;
  std::cout << "damps: " << st_.damps << std::endl;
  std::cout << " C : \n" << s_.C << std::endl;
  std::cout << "chiN : " << st_.chiN << std::endl;
  std::cout << "weights : \n" << st_.weights << std::endl;
}

void CMAESSearch::traceSamplingInputs() const {
  if (!debug_) return;
  std::cout << "randn:\n" << arz_ << std::endl;
  std::cout << "xmean:\n" << xmean_ << std::endl;
  std::cout << "sigma:\n" << s_.sigma << std::endl;
  std::cout << "BD:\n" << s_.BD << std::endl;
}

// Whole matrices, also when the budget cut the generation short.
void CMAESSearch::traceOffspring() const {
  if (!debug_) return;
  std::cout << "arz :\n" << arz_ << std::endl;
  std::cout << "arx :\n" << arx_ << std::endl;
  std::cout << "arxvalid :\n" << arxvalid_ << std::endl;
  std::cout << " arfitness :\n" << arfitness_sel_ << std::endl;
}

void CMAESSearch::traceNewBest() const {
  if (debug_) std::cout << "arfitness[newbest]" << arfitness_raw_[newbest_ - 1] << std::endl;
}

void CMAESSearch::tracePaths() const {
  if (!debug_) return;
  std::cout << "arx_bests\n" << arx_bests_ << std::endl;
  std::cout << "arz_bests\n" << arz_bests_ << std::endl;
  std::cout << "new xmean:\n" << xmean_ << std::endl;
  std::cout << "zmean:\n" << zmean_ << std::endl;
  std::cout << "ps:\n" << s_.ps << std::endl;
  std::cout << "hsig:\n" << hsig_ << std::endl;
  std::cout << "pc:\n" << s_.pc << std::endl;
}

void CMAESSearch::traceCovariance() const {
  if (debug_) std::cout << "C:\n" << s_.C << std::endl;
}

void CMAESSearch::traceTriangles() const {
  if (!debug_) return;
  std::cout << "triu:\n" << triu_ << std::endl;
  std::cout << "triu1:\n" << triu1_ << std::endl;
}

void CMAESSearch::traceSymmetric() const {
  if (!debug_) return;
  std::cout << "C:\n" << s_.C << std::endl;
  std::cout << "S:\n" << S_ << std::endl;
}

void CMAESSearch::traceDecomposition() const {
  if (!debug_) return;
  std::cout << "sigma:\n" << s_.sigma << std::endl;
  std::cout << "C:\n" << s_.C << std::endl;
  std::cout << "B: \n" << s_.B << std::endl;
  std::cout << "D: \n" << s_.D << std::endl;
}

// The penalised fitness of the generation's raw best.
void CMAESSearch::traceRoots() const {
  if (!debug_) return;
  std::cout << "Sqrt D: \n" << s_.D << std::endl;
  std::cout << counteval_ << ": " << arfitness_sel_[newbest_ - 1] << std::endl;
}

void CMAESSearch::traceResult() const {
  if (!debug_) return;
  std::cout << "xmean: \n" << xmean_ << std::endl;
  std::cout << "better: \n" << better_ << std::endl;
  std::cout << "C: \n" << s_.C << std::endl;
  std::cout << "B: \n" << s_.B << std::endl;
  std::cout << "sigma: " << s_.sigma << std::endl;
}

}  // namespace cmaes_ls::detail
