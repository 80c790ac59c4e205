// The run written as plain newmat expressions, the reference the tests compare with.
#include "cmaes_plain_search.h"

#include "search/cmaes_strategy.h"
#include "cmaescb.h"
#include "crmath.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <queue>
#include <vector>

using namespace cmaes_ls::detail;  // the library's internals

using namespace cmaes_ls::util;  // the library's helpers

using namespace NEWMAT;

namespace {

// The box handler: projection column by column, the adaptive weights and
// the penalty as one matrix expression.
struct PlainBox {
  PlainBox(const double* lo, const double* up, int n)
      : N(n), active(lo != nullptr && up != nullptr), diagC(n), scale(n), weights(n) {
    diagC = 1.0;
    scale = 1.0;
    weights = 0.0;
    if (active) {
      lower.assign(lo, lo + n);
      upper.assign(up, up + n);
    }
  }

  void setParam(int lambda, double mu_eff, double s, const Matrix& C) {
    mueff = mu_eff;
    sigma = s;
    hist_size = 20 + (3 * N) / lambda;
    hist.push(1.0);
    for (int i = 1; i <= N; ++i) diagC(i) = C(i, i);
  }

  void evaluate(const ColumnVector& xmean, const Matrix& arx, tCMAESEval eval, void* options,
                Matrix& arxvalid, RowVector& raw, RowVector& sel) {
    try {
      ++applied;
      evaluateInBox(xmean, arx, eval, options, arxvalid, raw, sel);
    } catch (const Exception&) {
      std::cerr << "Excepci\xF3n recuperada" << std::endl << Exception::what() << std::endl;
      sel = raw;
    }
  }

  void evaluateInBox(const ColumnVector& xmean, const Matrix& arx, tCMAESEval eval,
                     void* options, Matrix& arxvalid, RowVector& raw, RowVector& sel) {
    const int lambda = arx.Ncols();
    std::vector<int> clipped;
    for (int k = 1; k <= lambda; ++k) {
      const ColumnVector x = arx.Column(k);
      arxvalid.Column(k) = active ? ColumnVector(xintobounds(x, lower.data(), upper.data(), nullptr)) : x;
    }
    raw = std::nan("");  // until evaluated; a non-finite point never is
    for (int k = 1; k <= lambda; ++k) {
      ColumnVector x = arxvalid.Column(k);
      bool finite = true;
      for (int i = 1; i <= N; ++i) finite = finite && std::isfinite(x(i));
      if (finite) raw(k) = eval(x.Store(), N, options);
    }
    sel = raw;
    if (!active) return;

    int perc[2] = {25, 75};
    const RowVector q = myprctile(raw, perc, 2);
    double val = (q(2) - q(1)) / N / mean(diagC) / pow2(sigma);
    if (val == 0) {
      val = min_positive(hist);
    } else if (!valid) {
      hist.pop();
      valid = true;
    }
    if (hist.size() == hist_size) hist.pop();
    hist.push(val);

    weights = DotVectors(weights, scale);
    scale = crmath::exp(0.1 * mean(log(diagC))) * pow(diagC, 0.9);
    scale = scale / crmath::exp(mean(log(scale)));
    weights = DivVectors(weights, scale);

    ColumnVector tx = xintobounds(xmean, lower.data(), upper.data(), &clipped);
    if (!clipped.empty()) {
      if (iniphase) {
        RowVector h(static_cast<int>(hist.size()));
        copyRow(hist, h);
        weights = 2.0002 * median(h);
        weights = DivVectors(weights, scale);
        if (valid && applied > 2) iniphase = false;
      }
      tx = xmean - tx;
      const double out = std::max(1.0, sqrt(N) / mueff) * 3 * sigma;
      const double increm = crmath::pow(1.1, std::max(1.0, mueff / 10 / N));
      for (int i : clipped)
        if (tx(i + 1) > std::sqrt(diagC(i + 1)) * out) weights = weights * increm;
    }
    sel = raw + weights.t() * pow2_m(arxvalid - arx);
  }

  int N;
  bool active;
  std::vector<double> lower, upper;
  ColumnVector diagC, scale, weights;
  double mueff = 0.0, sigma = 0.0;
  std::queue<double> hist;
  unsigned hist_size = 0;
  bool valid = false;
  bool iniphase = true;
  unsigned applied = 0;
};

// 1-based offspring numbers, the first `count` ordered by the values (NaN last).
std::vector<int> ranking(const RowVector& f, int lambda, int count) {
  std::vector<int> idx(lambda);
  for (int k = 0; k < lambda; ++k) idx[k] = k + 1;
  std::partial_sort(idx.begin(), idx.begin() + count, idx.end(),
                    [&f](int i, int j) { return less_nanlast(f(i), f(j)); });
  return idx;
}

// The upper triangle mirrored, then B and D from C with the safeguards.
void decompose(LocalSearchParamsCMAES& s, int N) {
  DiagonalMatrix zeros(N);
  zeros = 0.0;
  UpperTriangularMatrix triu(N), triu1(N);
  triu << s.C;
  triu1 << s.C;
  triu1.Inject(zeros);
  s.C = triu + triu1.t();
  SymmetricMatrix S(N);
  S << s.C;
  EigenValues(S, s.D, s.B);
  checkDiag(s.C, s.D);
  Matrix fullD = s.D;
  s.D << sqrt(fullD);
  s.BD = s.B * s.D;
}

}  // namespace

int plainSearch(double* sol, int N, double& fitness, const double* lbounds,
                const double* ubounds, tCMAESEval eval, void* eval_options,
                LocalSearchParamsCMAES& s, int maxeval, tFinish isFinish) {
  const CMAESStrategy st = cmaesStrategy(N);
  const int mu = st.mu;
  const ColumnVector& w = st.weights;
  PlainBox box(lbounds, ubounds, N);
  ColumnVector xmean(N);
  for (int i = 0; i < N; ++i) xmean(i + 1) = sol[i];
  ColumnVector better = xmean;
  double fit_better = fitness;
  int lambda = st.lambda, counteval = 0, countiter = 0;
  bool last = false;

  while (counteval < maxeval && !isFinish(fit_better) && !last) {
    ++countiter;
    const Matrix arz = randn(N, st.lambda);
    box.setParam(st.lambda, st.mueff, s.sigma, s.C);
    lambda = std::min(st.lambda, maxeval - counteval);
    Matrix arx(N, lambda), arxvalid(N, lambda);
    for (int k = 1; k <= lambda; ++k) arx.Column(k) = xmean + s.sigma * (s.BD * arz.Column(k));
    counteval += lambda;
    last = lambda < st.lambda || counteval == maxeval;
    RowVector raw(lambda), sel(lambda);
    raw = 0.0;
    sel = 0.0;
    arxvalid = 0.0;
    box.evaluate(xmean, arx, eval, eval_options, arxvalid, raw, sel);

    const std::vector<int> best = ranking(sel, lambda, std::min(mu, lambda));
    const int newbest = ranking(raw, lambda, 1)[0];
    if (less_nanlast(raw(newbest), fit_better)) {
      fit_better = raw(newbest);
      better = arxvalid.Column(newbest);
      s.maxsigma = s.sigma;
    }
    if (last) break;

    std::vector<double> sorted(sel.Store(), sel.Store() + lambda);
    std::sort(sorted.begin(), sorted.end(), less_nanlast);
    if (sel(best[0]) == sorted[cmaesPosconv(lambda)])
      s.sigma = s.sigma * crmath::exp(st.cs / st.damps + 0.2);

    Matrix arx_bests(N, mu), arz_bests(N, mu);
    for (int i = 0; i < mu; ++i) {
      arx_bests.Column(i + 1) = arxvalid.Column(best[i]);
      arz_bests.Column(i + 1) = arz.Column(best[i]);
    }
    xmean = arx_bests * w;
    const ColumnVector zmean = arz_bests * w;
    s.ps = (1 - st.cs) * s.ps + std::sqrt((2 - st.cs) * st.cs * st.mueff) * (s.B * zmean);
    const double norm_ps = norm(s.ps);
    const double P = std::sqrt(1 - crmath::pow(1 - st.cs, 2.0 * counteval / lambda));
    const double hsig = (norm_ps / P / st.chiN < 1.5 + 1.0 / (N + 1)) ? 1.0 : 0.0;
    s.pc = (1 - st.cc) * s.pc + (std::sqrt((2 - st.cc) * st.cc * st.mueff) * hsig) * (s.B * s.D * zmean);

    const double a = (1 / st.mucov) * st.ccov;
    const double b = (1 - hsig) * st.cc * (2 - st.cc);
    const double c = (1 + (-1.0) / st.mucov) * st.ccov;
    s.C = ((1 - st.ccov) * s.C + a * (s.pc * s.pc.t() + b * s.C)) +
          (c * (s.B * s.D * arz_bests)) * w.AsDiagonal() * (s.BD * arz_bests).t();
    s.sigma = s.sigma * crmath::exp((st.cs / st.damps) * (norm_ps / st.chiN - 1));
    decompose(s, N);
    checkAxis(xmean, st.ccov, st.cs, st.damps, countiter, s.sigma, s.C, s.BD);
  }
  for (int i = 0; i < N; ++i) sol[i] = better(i + 1);
  fitness = fit_better;
  return counteval;
}
