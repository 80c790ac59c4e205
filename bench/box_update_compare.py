#!/usr/bin/python3
"""The box methods and the current update against the cmaes package
(Debian python3-cmaes) with its own bounds handling, in the same box, from
the same starts with the same step sizes:

- the shifted sphere in [-5, 5]^n with its optimum drawn in [-4, 4]^n,
  n = 5, 10, 20, sigma0 = 2.5 and 5: the seeds that reach f <= 1e-8 within
  the budget, and the median evaluations of those that do;
- the 5-D sphere whose optimum lies on faces of the box (lower =
  [1, 1, -5, -5, -5], and the mirror case upper = [-1, -1, 5, 5, 5]): the
  largest f - f* over the seeds;
- the rotated ellipsoid and discus at n = 20 in the box: the median
  evaluations to f <= 1e-8; with --only free, the same without a box.

    bench/box_update_compare.py [--build DIR] [--seeds S] [--budget B]
                                [--only shifted|faces|ill|free]

The module is taken from DIR/python (default ./build)."""

import argparse
import os
import statistics
import sys

import numpy as np

TARGET = 1e-8
VARIANTS = [("classic", "classic"), ("transform", "current"), ("resample", "current"),
            ("transform", "classic"), ("resample", "classic"), ("classic", "current")]


def ours(cmaes_ls, box, update):
    def run(f, fstar, x0, sigma0, lower, upper, budget, seed):
        ls = cmaes_ls.LocalSearch(f, x0.size, lower, upper, budget, seed=seed, box=box,
                                  update=update)
        ls.finish = lambda best: best - fstar <= TARGET
        x, fx = ls.apply(x0, f(x0), ls.new_state(sigma0))
        return fx - fstar, ls.last_result.evaluations
    return run


def peer(f, fstar, x0, sigma0, lower, upper, budget, seed):
    import cmaes
    n = x0.size
    bounds = None if lower is None else np.column_stack([np.broadcast_to(lower, n), np.broadcast_to(upper, n)])
    opt = cmaes.CMA(mean=x0.copy(), sigma=sigma0, bounds=None if lower is None else bounds,
                    seed=seed)
    best, evals = f(x0), 0
    while evals < budget and best - fstar > TARGET:
        solutions = []
        for _ in range(opt.population_size):
            x = opt.ask()
            value = f(x)
            evals += 1
            best = min(best, value)
            solutions.append((x, value))
        opt.tell(solutions)
    return best - fstar, evals


def shifted_sphere(n, seed):
    rng = np.random.default_rng(seed)
    shift = rng.uniform(-4, 4, n)
    x0 = rng.uniform(-5, 5, n)
    return (lambda x: float(np.dot(x - shift, x - shift))), x0


def rotation(n, rng):
    q, r = np.linalg.qr(rng.standard_normal((n, n)))
    return q * np.sign(np.diag(r))


def ill_conditioned(kind, n, seed):
    rng = np.random.default_rng(1000 + seed)
    R = rotation(n, rng)
    shift = rng.uniform(-4, 4, n)
    if kind == "ellipsoid":
        scale = 10.0 ** (6.0 * np.arange(n) / (n - 1))
    else:  # discus
        scale = np.ones(n)
        scale[0] = 1e6
    x0 = rng.uniform(-5, 5, n)
    return (lambda x: float(np.dot(scale, (R @ (x - shift)) ** 2))), x0


def report_shifted(runners, seeds, budget):
    print("shifted sphere in [-5, 5]^n: seeds solved to 1e-8 (median evaluations)")
    print("%-22s" % "" + "".join("  n=%-2d s0=%-3g" % (n, s) for n in (5, 10, 20) for s in (2.5, 5)))
    for name, run in runners:
        row = []
        for n in (5, 10, 20):
            for sigma0 in (2.5, 5.0):
                solved = []
                for seed in range(1, seeds + 1):
                    f, x0 = shifted_sphere(n, seed)
                    gap, evals = run(f, 0.0, x0, sigma0, -5.0, 5.0, budget, seed)
                    if gap <= TARGET:
                        solved.append(evals)
                med = statistics.median(solved) if solved else float("nan")
                row.append("%2d/%-2d %6.0f" % (len(solved), seeds, med))
        print("%-22s" % name + "".join("  " + r for r in row))
        sys.stdout.flush()


def report_faces(runners, seeds, budget):
    print("face-active 5-D sphere: largest f - f* over the seeds (median evaluations)")
    faces = [("lower", np.array([1.0, 1, -5, -5, -5]), np.full(5, 5.0)),
             ("upper", np.full(5, -5.0), np.array([-1.0, -1, 5, 5, 5]))]
    for name, run in runners:
        row = []
        for _, lower, upper in faces:
            gaps, evals = [], []
            for seed in range(1, seeds + 1):
                rng = np.random.default_rng(seed)
                x0 = rng.uniform(lower, upper)
                gap, e = run(lambda x: float(np.dot(x, x)), 2.0, x0, 2.5, lower, upper, budget,
                             seed)
                gaps.append(gap)
                evals.append(e)
            row.append("%-6s %9.2e (%6.0f)" % (_, max(gaps), statistics.median(evals)))
        print("%-22s" % name + "".join("  " + r for r in row))
        sys.stdout.flush()


def report_ill_conditioned(runners, seeds, budget, box=(-5.0, 5.0)):
    print("n = 20 %s, sigma0 = 2.5: median evaluations to 1e-8 (seeds solved)"
          % ("in [-5, 5]^n" if box[0] is not None else "without a box"))
    for name, run in runners:
        row = []
        for kind in ("ellipsoid", "discus"):
            evals, solved = [], 0
            for seed in range(1, seeds + 1):
                f, x0 = ill_conditioned(kind, 20, seed)
                gap, e = run(f, 0.0, x0, 2.5, box[0], box[1], budget, seed)
                if gap <= TARGET:
                    solved += 1
                    evals.append(e)
            med = statistics.median(evals) if evals else float("nan")
            row.append("%-9s %7.0f (%d/%d)" % (kind, med, solved, seeds))
        print("%-22s" % name + "".join("  " + r for r in row))
        sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--seeds", type=int, default=20)
    parser.add_argument("--budget", type=int, default=20000)
    parser.add_argument("--ill-seeds", type=int, default=11)
    parser.add_argument("--only", choices=["shifted", "faces", "ill", "free"], default=None)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import cmaes_ls
    runners = [("%s/%s" % v, ours(cmaes_ls, *v)) for v in VARIANTS] + [("cmaes 0.9.1", peer)]
    if args.only != "free":  # the classic handling with the current update: only without a box
        runners = [r for r in runners if r[0] != "classic/current"]
    if args.only in (None, "shifted"):
        report_shifted(runners, args.seeds, args.budget)
    if args.only in (None, "faces"):
        report_faces(runners, args.seeds, args.budget)
    if args.only in (None, "ill"):
        report_ill_conditioned(runners, args.ill_seeds, 100000)
    if args.only == "free":
        free = [r for r in runners if r[0] in ("classic/current", "cmaes 0.9.1")]
        report_ill_conditioned(free, args.ill_seeds, 100000, box=(None, None))


if __name__ == "__main__":
    main()
