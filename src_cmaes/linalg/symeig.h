// Eigen-decomposition of a real symmetric matrix with the same results as
// newmat's EigenValues(S, D, V), bit for bit: Householder reduction to
// tridiagonal form, the implicit QL iteration and the ascending sort of the
// eigenpairs, each value formed by the same floating-point operations in the
// same order. It differs only in how it walks memory: the reduction on one
// triangle, a block of rows at a time, the accumulation a panel of columns
// at a time, the QL rotations recorded and applied a strip of columns at a
// time, working arrays kept from one call to the next.
//
// Where it cannot vouch for newmat's bits (no convergence within newmat's
// 30 sweeps, a NaN or an infinity anywhere in the results) it hands the
// matrix to newmat, which then gives its own result or its own exception.
#ifndef CMAES_SYMEIG_H
#define CMAES_SYMEIG_H

#include "linalg/aligned_buffer.h"
#include "linalg/thread_pool.h"
#include "newutil.h"

#include <vector>

namespace cmaes_ls::detail::symeig {

class SymmetricEigen {
public:
  explicit SymmetricEigen(int n = 0);

  int size() const { return n_; }
  void resize(int n);

  // a: n x n row-major, exactly symmetric (only the lower triangle is
  // read). On success values holds the n eigenvalues in ascending order and
  // vectors the n x n row-major matrix whose column j is the eigenvector of
  // values[j]; returns false, leaving both unspecified, where newmat must
  // decide (see above). vectors must not overlap a.
  bool decompose(const double* a, double* values, double* vectors);

  // Threads for the large loops from now on (null: this thread alone); the
  // results are the same bits with any pool. Not owned.
  void setPool(ThreadPool* pool) { pool_ = pool; }

  // Blocks of at least this many rows, reduced by one thread, are reduced
  // on their lower triangle only (the same bits either way; the tests
  // lower it to reach that code at small sizes).
  void reduceOnOneTriangleFrom(int rows) { oneTriangleFrom_ = rows; }

  // Seconds of the last decompose's phases, when timing is switched on (for
  // the benchmarks; off, nothing is timed).
  struct Phases {
    double reduce = 0.0, accumulate = 0.0, diagonalise = 0.0, finish = 0.0;
  };
  void timePhases(bool on) { timing_ = on; }
  const Phases& lastPhases() const { return phases_; }

private:
  struct Sweeps;
  void reduceToTridiagonal();
  void reduceStep(int rows, const double* u, const double* e, const double* x, double* g);
  bool nextStepHead(int i, double& h);
  void accumulateTransformations(double* qt);
  void takeTransformation(const double* qt);
  bool diagonalise(double* qt);
  void recordSweep(int l, int m);
  void flushSweeps(double* qt, bool last);
  void applySweeps(double* qt, const Sweeps& record, int k0, int k1) const;
  void takeMatrix(const double* a);
  void sortAscending();
  bool writeVectors(const double* qt, double* vectors) const;

  int n_;
  int ld_;  // row length of z_ and w_: n in whole cache lines
  // n rows of ld_: the reduced matrix, then the Householder vectors u,
  // then the transformation's columns as rows, rotated by the QL.
  AlignedDoubles z_;
  AlignedDoubles w_;  // n rows of ld_: row i holds step i's u / h
  std::vector<double> h_;  // each step's h (0.0: the step changed nothing)
  std::vector<double> d_;  // diagonal, then eigenvalues
  AlignedDoubles e_;       // off-diagonal
  AlignedDoubles g_, gn_;  // the product vectors of two steps
  AlignedDoubles panel_;   // the columns accumulated together
  std::vector<int> order_;  // the rows of the transformation in ascending order of value

  // The QL rotations made and not yet applied, sweep by sweep. With
  // threads, the workers apply one record while this thread fills the
  // other.
  struct Sweeps {
    std::vector<double> cos, sin;
    std::vector<int> first, last, offset;
    int recorded = 0;
    void reserve(size_t rotations);
    void clear();
  };
  Sweeps sweeps_[2];
  int filling_ = 0;  // the record being filled

  // From this many rows: there both triangles of the block no longer stay
  // in the cache, and reading half as much outweighs the transposes the
  // one triangle costs (below, it does not).
  static const int kOneTriangleFrom = 1100;
  int oneTriangleFrom_ = kOneTriangleFrom;
  // The reduction has left the upper triangle stale (see reduceStep).
  bool lowerOnly_ = false;

  // The threads that share a loop over `count` columns, rows or panels
  // (1 where the loop is too short to pay for them).
  int partsFor(int count) const;

  ThreadPool* pool_ = nullptr;
  bool timing_ = false;
  Phases phases_;
};

// Drop-in for NEWMAT::EigenValues(S, D, V): the same D and V, or the same
// exception. solver's working arrays are reused when it has S's size.
void eigenValues(const NEWMAT::SymmetricMatrix& S, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V,
                 SymmetricEigen& solver);
void eigenValues(const NEWMAT::SymmetricMatrix& S, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V);

// The same for a full n x n symmetric matrix C (its lower triangle is what
// counts, as it is for S << C).
void eigenValues(const NEWMAT::Matrix& C, NEWMAT::DiagonalMatrix& D, NEWMAT::Matrix& V,
                 SymmetricEigen& solver);

}  // namespace cmaes_ls::detail::symeig

#endif
