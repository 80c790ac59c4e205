#include "cmaes.h"

#include "cmaes_kernels.h"
#include "cmaes_strategy.h"
#include "cmaescb.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

// Stream output of matrices; it needs <iostream> seen first.
#include <newmat/newmatap.h>
#include <newmat/newmatio.h>

using namespace NEWMAT;

int debug_at = -1;

bool notFinish(double) { return false; }

// ---------------------------------------------------------------------------
// Search state

LocalSearchParamsCMAES::LocalSearchParamsCMAES(int N, double sigma)
    : LocalSearchParams(), B(N, N), BD(N, N), C(N, N), D(N), pc(N), ps(N) {
  m_N = N;
  reset(sigma);
}

LocalSearchParamsCMAES::~LocalSearchParamsCMAES() {}

void LocalSearchParamsCMAES::reset(double s) {
  B = eye(m_N);
  Matrix id = eye(m_N);
  D << id;  // keeps only the diagonal
  BD = B * D;
  C = BD * BD.t();
  pc = 0.0;
  ps = 0.0;
  sigma = s;
  maxsigma = s;
}

// ---------------------------------------------------------------------------
// Standard normal matrix

MyReturnMatrix randn(int fil, int col) {
  const int total = fil * col;
  std::vector<double> data(total > 0 ? total : 0);
  for (int i = 0; i < total; ++i) data[i] = Random::normal(1.0);
  Matrix R(fil, col);
  if (total > 0) R << data.data();  // row by row
  R.Release();
  return R.ForReturn();
}

// ---------------------------------------------------------------------------
// Strategy constants

int cmaesPosconv(int lambda) { return (int)std::ceil(lambda / 4.0 + 1); }

CMAESStrategy cmaesStrategy(int N) {
  CMAESStrategy st;
  st.lambda = 4 + (int)std::floor(3.0 * log(N));
  st.mu = (int)std::floor(st.lambda / 2.0);

  st.raw_weights.ReSize(st.mu);
  for (int i = 1; i <= st.mu; ++i) st.raw_weights[i - 1] = log(st.mu + 1) - log(i);
  st.mueff = pow2(st.raw_weights.Sum()) / pow2(st.raw_weights).Sum();

  const double mueff = st.mueff;
  st.cc = 4.0 / (N + 4.0);
  st.cs = (mueff + 2.0) / (N + mueff + 3.0);
  st.mucov = mueff;
  const double mucov = st.mucov;
  st.ccov = (1 / mucov + 1 / mucov) / pow2(N + 1.4) +
            (1 - 1 / mucov) * (2 * mueff - 1) / (pow2(N + 2) + 2 * mueff);
  st.damps = 2 * std::max(0.0, std::sqrt((mueff - 1) / (N + 1)) - 1) + 1 + st.cs;

  st.chiN = (1 / (-4.0 * N) + 1.0 + 1 / (21.0 * pow2(N))) * sqrt(N);
  // newmat divides by multiplying with the reciprocal of the sum.
  st.weights = st.raw_weights / st.raw_weights.Sum();
  return st;
}

double nthSmallestNanLast(const RowVector& row, int n, int k) {
  std::vector<double> v(row.Store(), row.Store() + n);
  std::nth_element(v.begin(), v.begin() + k, v.end(), less_nanlast);
  return v[k];
}

// Offspring 1 .. count of a generation, each
//   arx.Column(k) = xmean + sigma * (BD * arz.Column(k)).
// The kernel gives the same bits for all of them in one pass over the
// stores, without a column object and two temporaries per offspring.
static void sampleOffspring(const ColumnVector& xmean, double sigma, const Matrix& BD,
                            const Matrix& arz, int count, Matrix& arx) {
  cmaes_kernels::sampleOffspring(xmean.Store(), sigma, BD.Store(), xmean.Nrows(), arz.Store(),
                                 arx.Ncols(), count, arx.Store());
}

// True when the record's matrices have the sizes of an N-dimensional run,
// as they always do unless a caller resized them by hand. The run's loops
// over the stores rely on it.
static bool stateShaped(const LocalSearchParamsCMAES& s, int N) {
  return s.B.Nrows() == N && s.B.Ncols() == N && s.BD.Nrows() == N && s.BD.Ncols() == N &&
         s.C.Nrows() == N && s.C.Ncols() == N && s.D.Nrows() == N && s.pc.Nrows() == N &&
         s.ps.Nrows() == N;
}

// Working arrays of the adaptation's kernels, allocated once per run.
struct AdaptationWork {
  AdaptationWork(int N, int mu)
      : bd(static_cast<size_t>(N) * N), left(static_cast<size_t>(N) * mu),
        right(static_cast<size_t>(N) * mu), scaled(static_cast<size_t>(N) * mu), v(N) {}
  std::vector<double> bd;      // B * D
  std::vector<double> left;    // (B * D) * arz_bests
  std::vector<double> right;   // BD * arz_bests, when BD is not bit for bit B * D
  std::vector<double> scaled;  // the covariance kernel's own
  std::vector<double> v;       // a matrix-vector product
};

// ---------------------------------------------------------------------------
// The run

int CMAESCapply(double* sol, int m_dim, double& fitness, double* lbounds, double* ubounds,
                tCMAESEval eval, void* eval_options, LocalSearchParamsCMAES* params,
                double /*maxsigma*/, int maxeval, tFinish isFinish, int m_debug) {
  // Cheap checks that keep a direct caller's mistake from reading outside
  // the state's arrays; the facade checks the record more thoroughly.
  if (m_dim < 1) throw std::invalid_argument("CMAESCapply: the dimension must be at least 1");
  if (params == nullptr) throw std::invalid_argument("CMAESCapply: no search state given");
  if (params->m_N != m_dim)
    throw std::invalid_argument("CMAESCapply: the search state has dimension " +
                                std::to_string(params->m_N) + ", the problem " +
                                std::to_string(m_dim));
  if (!stateShaped(*params, m_dim))
    throw std::invalid_argument("CMAESCapply: the search state's matrices are not of its dimension");

  const int N = m_dim;
  CMAESBnd bnd(lbounds, ubounds, N, 1, 1);

  ColumnVector xmean(N);
  for (int i = 0; i < N; ++i) xmean[i] = sol[i];
  ColumnVector better = xmean;
  double fit_better = fitness;
  double fit_actual;
  const int stopeval = maxeval;
  int debug = m_debug;

  const CMAESStrategy st = cmaesStrategy(N);
  int lambda = st.lambda;
  const int mu = st.mu;
  std::vector<int> arindex(lambda), arindex_raw(lambda);
  const double mueff = st.mueff;

  if (debug) {
    std::cout << "xmean: \n" << xmean << std::endl;
    std::cout << "C: \n" << params->C << std::endl;
    std::cout << "B: \n" << params->B << std::endl;
    std::cout << "sigma: " << params->sigma << std::endl;
    std::cout << "Lambda: " << lambda << std::endl;
    std::cout << "Mu: " << mu << std::endl;
    std::cout << "Weights: \n" << st.raw_weights << std::endl;
    std::cout << "mueff " << mueff << std::endl;
  }

  const double cc = st.cc, cs = st.cs, mucov = st.mucov, ccov = st.ccov, damps = st.damps;
  if (debug) {
    std::cout << "cc: " << cc << std::endl;
    std::cout << "cs: " << cs << std::endl;
    std::cout << "ccov: " << ccov << std::endl;
    std::cout << "damps: " << damps << std::endl;
  }

  DiagonalMatrix DiagZeros(N);
  DiagZeros = 0.0;
  const double chiN = st.chiN;
  const ColumnVector& weights = st.weights;
  if (debug) {
    std::cout << " C : \n" << params->C << std::endl;
    std::cout << "chiN : " << chiN << std::endl;
    std::cout << "weights : \n" << weights << std::endl;
  }

  int counteval = 0;
  // Filled with zeros so that nothing ever reads an unset element, even in
  // the trace of a first generation cut short by the budget.
  RowVector arfitness(lambda), arfitness_sel(lambda), arfitness_raw(lambda);
  arfitness = 0.0;
  arfitness_sel = 0.0;
  arfitness_raw = 0.0;
  Matrix arx(N, lambda), arxvalid(N, lambda);
  arx = 0.0;
  arxvalid = 0.0;
  Matrix arx_bests(N, mu), arz_bests(N, mu);
  Matrix zmean(N, 1);
  AdaptationWork work(N, mu);
  bool last = false;
  int countiter = 0;

  while (counteval < stopeval && !isFinish(fit_better) && !last) {
    ++countiter;
    Matrix arz = randn(N, lambda);
    if (debug) {
      std::cout << "randn:\n" << arz << std::endl;
      std::cout << "xmean:\n" << xmean << std::endl;
      std::cout << "sigma:\n" << params->sigma << std::endl;
      std::cout << "BD:\n" << params->BD << std::endl;
    }

    bnd.setParam(lambda, mueff, params->sigma, params->C);

    // As many offspring as the budget allows.
    const int sampled = std::min(lambda, stopeval - counteval);
    sampleOffspring(xmean, params->sigma, params->BD, arz, sampled, arx);
    counteval += sampled;

    if (sampled < lambda) {
      // Cut short by the budget: only the sampled offspring go to the
      // handler, so the objective is called once per counted offspring and
      // never on a stale or unset column.
      lambda = sampled;
      last = true;
      Matrix arx_part = arx.Columns(1, lambda);
      Matrix arxvalid_part = arxvalid.Columns(1, lambda);
      RowVector raw_part = arfitness_raw.Columns(1, lambda);
      RowVector sel_part = arfitness_sel.Columns(1, lambda);
      bnd.evalSols(xmean, arx_part, eval, eval_options, arxvalid_part, raw_part, sel_part);
      arxvalid.Columns(1, lambda) = arxvalid_part;
      arfitness_raw.Columns(1, lambda) = raw_part;
      arfitness_sel.Columns(1, lambda) = sel_part;
    } else {
      bnd.evalSols(xmean, arx, eval, eval_options, arxvalid, arfitness_raw, arfitness_sel);
    }

    arfitness = arfitness_sel;
    if (counteval == stopeval) last = true;

    if (debug) {
      std::cout << "arz :\n" << arz << std::endl;
      std::cout << "arx :\n" << arx << std::endl;
      std::cout << "arxvalid :\n" << arxvalid << std::endl;
      std::cout << " arfitness :\n" << arfitness << std::endl;
    }

    // Rankings. The comparator puts NaN after every number, so the partial
    // sort always sees a strict weak order; for numbers it is the plain one.
    range(1, lambda, arindex.data());
    set_sort_matrix(&arfitness);
    std::partial_sort(arindex.begin(), arindex.begin() + std::min(mu, lambda),
                      arindex.begin() + lambda, sort_index_matrix_nanlast);

    range(1, lambda, arindex_raw.data());
    set_sort_matrix(&arfitness_raw);
    std::partial_sort(arindex_raw.begin(), arindex_raw.begin() + 1,
                      arindex_raw.begin() + lambda, sort_index_matrix_nanlast);
    const int newbest = arindex_raw[0];

    if (debug) std::cout << "arfitness[newbest]" << arfitness_raw[newbest - 1] << std::endl;

    fit_actual = arfitness_raw[newbest - 1];

    if (debug_at != -1 && !debug) debug = (counteval == debug_at);

    if (fit_actual < fit_better) {
      fit_better = fit_actual;
      better = arxvalid.Column(newbest);
      params->maxsigma = params->sigma;
    }

    if (last) {
      for (int i = 0; i < N; ++i) sol[i] = better[i];
      fitness = fit_better;
      return counteval;
    }

    // ----- adaptation -----
    double& sigma = params->sigma;
    Matrix& B = params->B;
    Matrix& BD = params->BD;
    Matrix& C = params->C;
    DiagonalMatrix& D = params->D;
    ColumnVector& pc = params->pc;
    ColumnVector& ps = params->ps;

    // Flat fitness: compare values, so tied offspring may come in any order.
    // Position posconv may lie beyond the mu positions the sort ordered.
    const int posconv = cmaesPosconv(lambda);
    if (arfitness[arindex[0] - 1] == nthSmallestNanLast(arfitness, lambda, posconv))
      sigma = sigma * std::exp(cs / damps + 0.2);

    getColumns(arxvalid, arindex.data(), mu, arx_bests);
    getColumns(arz, arindex.data(), mu, arz_bests);

    // Recombination and the two paths. With a record of the right shape the
    // kernels give the same bits as
    //   xmean = arx_bests * weights;  zmean = arz_bests * weights;
    //   ps = (1 - cs) * ps + sqrt((2 - cs) * cs * mueff) * (B * zmean);
    //   pc = (1 - cc) * pc + (sqrt((2 - cc) * cc * mueff) * hsig) * (B * D * zmean);
    // without the temporaries of each product and sum. B * D is formed once,
    // as newmat forms it, and serves the covariance update too.
    const double ps_factor = std::sqrt((2 - cs) * cs * mueff);
    cmaes_kernels::timesDiagonal(B.Store(), D.Store(), N, work.bd.data());
    cmaes_kernels::multiply(arx_bests.Store(), N, mu, weights.Store(), 1, xmean.Store());
    cmaes_kernels::multiply(arz_bests.Store(), N, mu, weights.Store(), 1, zmean.Store());
    cmaes_kernels::multiply(B.Store(), N, N, zmean.Store(), 1, work.v.data());
    cmaes_kernels::scaledSum(1 - cs, ps.Store(), ps_factor, work.v.data(), N, ps.Store());

    const double P = std::sqrt(1 - std::pow(1 - cs, 2.0 * counteval / lambda));
    const double norm_ps = norm(ps);  // of the new ps; the step-size update reuses it
    const double R = norm_ps / P / chiN;
    const double T = 1.5 + 1.0 / (N + 1);
    const double hsig = (R < T) ? 1.0 : 0.0;

    const double pc_factor = std::sqrt((2 - cc) * cc * mueff) * hsig;
    cmaes_kernels::multiply(work.bd.data(), N, N, zmean.Store(), 1, work.v.data());
    cmaes_kernels::scaledSum(1 - cc, pc.Store(), pc_factor, work.v.data(), N, pc.Store());

    if (debug) {
      std::cout << "arx_bests\n" << arx_bests << std::endl;
      std::cout << "arz_bests\n" << arz_bests << std::endl;
      std::cout << "new xmean:\n" << xmean << std::endl;
      std::cout << "zmean:\n" << zmean << std::endl;
      std::cout << "ps:\n" << ps << std::endl;
      std::cout << "hsig:\n" << hsig << std::endl;
      std::cout << "pc:\n" << pc << std::endl;
    }

    const double a = (1 / mucov) * ccov;
    const double b = (1 - hsig) * cc * (2 - cc);
    const double c = (1 + (-1.0) / mucov) * ccov;
    {
      // Same bits as
      //   C = ((1 - ccov) * C + a * (pc * pc.t() + b * C)) +
      //       (c * (B * D * arz_bests)) * weights.AsDiagonal() * (BD * arz_bests).t();
      // (B * D) * arz_bests from the B * D formed above, BD * arz_bests only
      // when BD is not bit for bit B * D (it is between generations), then one
      // loop over C instead of five N x N temporaries.
      const size_t nn = static_cast<size_t>(N) * N;
      cmaes_kernels::multiply(work.bd.data(), N, N, arz_bests.Store(), mu, work.left.data());
      const double* right = work.left.data();
      if (std::memcmp(work.bd.data(), BD.Store(), nn * sizeof(double)) != 0) {
        cmaes_kernels::multiply(BD.Store(), N, N, arz_bests.Store(), mu, work.right.data());
        right = work.right.data();
      }
      cmaes_kernels::updateCovariance(C.Store(), N, ccov, a, b, c, pc.Store(), work.left.data(),
                                      right, weights.Store(), mu, work.scaled.data());
    }

    if (debug) std::cout << "C:\n" << C << std::endl;

    sigma = sigma * std::exp((cs / damps) * (norm_ps / chiN - 1));

    // Mirror the upper triangle: C becomes exactly symmetric.
    UpperTriangularMatrix triu(N);
    triu << C;
    UpperTriangularMatrix triu1(N);
    triu1 << C;
    triu1.Inject(DiagZeros);
    if (debug) {
      std::cout << "triu:\n" << triu << std::endl;
      std::cout << "triu1:\n" << triu1 << std::endl;
    }
    C = triu + triu1.t();

    SymmetricMatrix S(N);
    S << C;
    if (debug) {
      std::cout << "C:\n" << C << std::endl;
      std::cout << "S:\n" << S << std::endl;
    }

    EigenValues(S, D, B);
    if (debug) {
      std::cout << "sigma:\n" << sigma << std::endl;
      std::cout << "C:\n" << C << std::endl;
      std::cout << "B: \n" << B << std::endl;
      std::cout << "D: \n" << D << std::endl;
    }

    checkDiag(C, D);

    // Same bits as D << sqrt(Matrix(D)): the root of each eigenvalue, without
    // the N x N temporary whose off-diagonal roots are thrown away.
    for (int i = 0; i < N; ++i) D[i] = sqrt_double(D[i]);
    if (debug) {
      std::cout << "Sqrt D: \n" << D << std::endl;
      std::cout << counteval << ": " << arfitness[newbest - 1] << std::endl;
    }

    // Same bits as BD = B * D (0.0 + B(i, j) * D(j) per element), in place.
    cmaes_kernels::timesDiagonal(B.Store(), D.Store(), N, BD.Store());
    checkAxis(xmean, ccov, cs, damps, countiter, sigma, C, BD);
  }

  if (debug) {
    std::cout << "xmean: \n" << xmean << std::endl;
    std::cout << "better: \n" << better << std::endl;
    std::cout << "C: \n" << params->C << std::endl;
    std::cout << "B: \n" << params->B << std::endl;
    std::cout << "sigma: " << params->sigma << std::endl;
  }
  for (int i = 0; i < N; ++i) sol[i] = better[i];
  fitness = fit_better;
  return counteval;
}

// ---------------------------------------------------------------------------
// Facade

CMAESC::CMAESC(tCMAESEval eval, int ndim)
    : m_dim(ndim), m_maxeval(0), m_eval(eval), m_finish(notFinish), m_mins(nullptr),
      m_maxs(nullptr), m_check_bound(false) {}

CMAESC::CMAESC(tCMAESEval eval, int ndim, double minvalue, double maxvalue)
    : CMAESC(eval, ndim) {
  setBounds(minvalue, maxvalue);
}

CMAESC::~CMAESC() { emptyBound(); }

void CMAESC::setBounds(double min, double max) {
  emptyBound();
  m_mins = new double[m_dim];
  m_maxs = new double[m_dim];
  std::fill(m_mins, m_mins + m_dim, min);
  std::fill(m_maxs, m_maxs + m_dim, max);
}

void CMAESC::setBounds(double* mins, double* maxs) {
  emptyBound();
  m_mins = new double[m_dim];
  m_maxs = new double[m_dim];
  std::copy(mins, mins + m_dim, m_mins);
  std::copy(maxs, maxs + m_dim, m_maxs);
}

void CMAESC::emptyBound() {
  if (m_mins) {
    delete[] m_mins;
    m_mins = nullptr;
  }
  if (m_maxs) {
    delete[] m_maxs;
    m_maxs = nullptr;
  }
  m_check_bound = false;
}

void CMAESC::setMaxEval(int maxEval) { m_maxeval = maxEval; }

void CMAESC::setFinish(tFinish finish) { m_finish = finish; }

LocalSearchParamsPtr CMAESC::getInitParams(double initial_sigma) {
  return new LocalSearchParamsCMAES(m_dim, initial_sigma);
}

bool CMAESC::apply(double* sol, double* pfitness, void* eval_options,
                   LocalSearchParamsPtr params) {
  // A wrong record would otherwise be read as a state of the wrong shape.
  if (params == nullptr) throw std::invalid_argument("CMAESC::apply: the search state is null");
  LocalSearchParamsCMAES* state = dynamic_cast<LocalSearchParamsCMAES*>(params);
  if (state == nullptr)
    throw std::invalid_argument(
        "CMAESC::apply: the search state is not a CMA-ES state (use getInitParams)");
  if (state->m_N != m_dim)
    throw std::invalid_argument("CMAESC::apply: the search state has dimension " +
                                std::to_string(state->m_N) + ", the facade " +
                                std::to_string(m_dim));

  const double fitnessinit = *pfitness;
  double fitness = fitnessinit;
  CMAESCapply(sol, m_dim, fitness, m_mins, m_maxs, m_eval, eval_options, state, -1.0,
              m_maxeval, m_finish, 0);
  *pfitness = fitness;
  return fitness == fitnessinit;
}
