#!/usr/bin/python3
"""cmaes_package_run: the CMA-ES of the `cmaes` package (Debian's
python3-cmaes) on one function of the benchmark suite, with the command
line, start points, budget and output of cmaes_run, so that the runs
compare run for run.

    cmaes_package_run.py --function NAME --dim N --instance I --seed S --budget B
                         [--sigma s] [--box lo,hi | --box none] [--target t]
                         [--suite project|bbob] [--restarts plain|ipop|bipop]

The package keeps its own: its bounds handling (a point outside the box is
drawn again, up to its limit, then clipped), its stop test (should_stop),
and its normal deviates, seeded with S for the first search and S + k for
the k-th restart. A search starts at the start point of cmaes_run, which is
evaluated first; the restarts follow the package's examples: `plain` keeps
the default population, `ipop` doubles it at each restart, `bipop`
alternates, as the package's BIPOP example does, between doubling it and a
small population drawn between the default and the last doubled one,
whichever regime has spent fewer evaluations. --stop is not taken: the
package stops its searches by its own rules."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deap_run  # noqa: E402  (the command line, the suite, the record and the start points)

RESTARTS = ("plain", "ipop", "bipop")
NAMES = {"plain": "cmaes", "ipop": "cmaes-ipop", "bipop": "cmaes-bipop"}
PACKAGE_MISSING = ("the cmaes package is not installed (Debian package python3-cmaes)")


def parse_args(argv):
    p = deap_run.argument_parser("cmaes_package_run", "the cmaes package's CMA-ES on the "
                                 "benchmark suite")
    p.add_argument("--restarts", choices=RESTARTS, default="plain")
    o = deap_run.checked_args(p, p.parse_args(argv))
    if o.stop != "default":
        p.error("--stop: the cmaes package stops its searches by its own rules")
    return o


class Restarts:
    """The population of each search, by the package's IPOP and BIPOP examples."""

    def __init__(self, kind, default_size, rng):
        self.kind, self.default, self.rng = kind, default_size, rng
        self.size = default_size
        self.doublings = 0
        self.small_spent = self.large_spent = 0
        self.regime = "small"   # the first search counts as a small one

    def after(self, spent):
        """The population of the next search, given what this one spent."""
        if self.kind == "ipop":
            self.size *= 2
        elif self.kind == "bipop":
            if self.regime == "small":
                self.small_spent += spent
            else:
                self.large_spent += spent
            if self.small_spent < self.large_spent:
                self.regime = "small"
                largest = 2 ** self.doublings
                self.size = int(math.floor(self.default * largest ** (self.rng.uniform() ** 2)))
            else:
                self.regime = "large"
                self.doublings += 1
                self.size = self.default * 2 ** self.doublings
        return self.size


def one_search(o, record, evaluate, starts, CMA, numpy, size, search):
    """One search from a fresh start point; returns the evaluations its
    generations spent, the package's count (population times generations)."""
    record.searches += 1
    x0 = [o.lower + (o.upper - o.lower) * starts.uniform() for _ in range(o.dim)]
    evaluate(x0)
    if record.done():
        return 0
    bounds = numpy.array([[o.lower, o.upper]] * o.dim) if o.has_box else None
    optimizer = CMA(mean=numpy.array(x0), sigma=o.sigma, bounds=bounds,
                    seed=(o.seed + search) % 2 ** 32, population_size=size)
    while not record.done():
        solutions = []
        for _ in range(optimizer.population_size):
            if record.done():
                return optimizer.population_size * optimizer.generation
            x = optimizer.ask()
            solutions.append((x, evaluate(x)))
        optimizer.tell(solutions)
        if optimizer.should_stop():
            break
    return optimizer.population_size * optimizer.generation


def main(argv):
    o = parse_args(argv)
    try:
        import numpy
        from cmaes import CMA
    except ImportError:
        sys.stderr.write("cmaes_package_run: %s\n" % PACKAGE_MISSING)
        return 2
    lib = deap_run.load_suite()
    problem, value, fopt, close = deap_run.open_problem(lib, o)
    if not problem:
        sys.stderr.write("cmaes_package_run: %s\n" % deap_run.problem_refusal(o))
        return 2
    record = deap_run.Record(o, sys.stdout, NAMES[o.restarts])
    record.header("should_stop (the package's own)", fopt)
    point = (deap_run.ctypes.c_double * o.dim)()

    def evaluate(x):
        for i, v in enumerate(x):
            point[i] = v
        f = value(problem, point)
        record.record(point, f)
        return f

    starts = deap_run.SplitMix64(o.seed)
    restarts = Restarts(o.restarts, deap_run.default_lambda(o.dim), numpy.random.RandomState(o.seed))
    size, search = restarts.size, 0
    while not record.done():
        spent = one_search(o, record, evaluate, starts, CMA, numpy, size, search)
        search += 1
        size = restarts.after(spent)
    record.report()
    close(problem)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
