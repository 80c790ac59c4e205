#!/usr/bin/python3
"""deap_run: DEAP's CMA-ES (deap.cma.Strategy) on one function of the
benchmark suite, with the command line, start points, restarts, stop rules,
budget and output of cmaes_run, so that the two can be compared run for run.

    deap_run.py --function NAME --dim N --instance I --seed S --budget B
                [--sigma s] [--box lo,hi | --box none] [--target t] [--stop RULES]
                [--suite project|bbob]

The suite's functions come from libbench_suite_c.so beside this file (the
build puts both in build/suite_runs/), or from the file named by
BENCH_SUITE_C. DEAP's search has no box: each point is moved into the box
coordinate by coordinate, evaluated and recorded there, and DEAP sees that
value plus the squared distance of the move (without it the search settles
outside the box, where the moved points are all alike). Its normal deviates
are numpy's, seeded with S."""

import argparse
import ctypes
import math
import os
import sys

MASK = (1 << 64) - 1
SCATTER = 0x5851F42D4C957F2D


class SplitMix64:
    """The suite's generator, as cmaes_run draws its start points."""

    def __init__(self, seed):
        self.state = seed & MASK

    def uniform(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return ((z ^ (z >> 31)) >> 11) * 2.0 ** -53


def cmaes_ls():
    """The library's Python module: from the build tree beside this file
    (build/python), else as installed. Imported when first needed."""
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.join(os.path.dirname(here), "python")
    if os.path.isdir(os.path.join(beside, "cmaes_ls")) and beside not in sys.path:
        sys.path.insert(0, beside)
    import cmaes_ls as module
    return module


def default_lambda(n):
    return cmaes_ls().default_popsize(n)


def stop_rules():
    """The library's table of the stop rules, in the order it tests them."""
    return cmaes_ls().STOP_RULES


def default_rules(n):
    return {"tolfun": 1e-11, "tolx": 1e-11, "tolupsigma": 1e20,
            "stagnation": 100 + int(100.0 * n ** 1.5 / default_lambda(n)), "max_condition": 1e14}


def parse_rules(text, n):
    rules = default_rules(n)
    if text == "default":
        return rules
    if text == "none":
        return {k: 0 for k in rules}
    kinds = {rule.name: rule.kind for rule in stop_rules()}
    for item in text.split(","):
        name, eq, value = item.partition("=")
        if not eq:
            raise ValueError("stop rule '%s' is not name=value" % item)
        if name not in kinds:
            raise ValueError("unknown stop rule '%s'" % name)
        v = float(value)
        if not (math.isfinite(v) and v >= 0):
            raise ValueError("bad value '%s' for %s" % (value, name))
        rules[name] = int(v) if kinds[name] == "count" else v
    return rules


def describe_rules(r):
    return ",".join(("%s=%d" if rule.kind == "count" else "%s=%g") % (rule.name, r[rule.name])
                    for rule in stop_rules())


class RestartWatch:
    """The rules of one search, read after each generation (as cmaes_run's)."""

    def __init__(self, rules, n, sigma0):
        self.rules = rules
        self.sigma0 = sigma0
        lam = default_lambda(n)
        self.window = 10 + (30 * n + lam - 1) // lam
        self.lows = []
        self.best_seen = math.inf
        self.since_better = 0

    def after_generation(self, low, high, best, sigma, min_axis, max_axis):
        """The reason of the first rule that holds (as the library names
        it), or None."""
        r = self.rules
        self.lows = (self.lows + [low])[-self.window:]
        if best < self.best_seen:
            self.best_seen, self.since_better = best, 0
        else:
            self.since_better += 1
        if (r["tolfun"] > 0 and len(self.lows) == self.window
                and max(self.lows) - min(self.lows) < r["tolfun"] and high - low < r["tolfun"]):
            return "tolfun"
        if r["tolx"] > 0 and sigma * max_axis < r["tolx"]:
            return "tolx"
        if r["tolupsigma"] > 0 and sigma / self.sigma0 > r["tolupsigma"] * max_axis:
            return "tolupsigma"
        if r["stagnation"] > 0 and self.since_better >= r["stagnation"]:
            return "stagnation"
        if r["max_condition"] > 0 and (min_axis <= 0 or (max_axis / min_axis) ** 2 > r["max_condition"]):
            return "condition"
        return None


class Record:
    """Every evaluation counted, the best so far, a line at each improvement."""

    def __init__(self, o, out, algorithm="deap"):
        self.o, self.out, self.algorithm = o, out, algorithm
        self.evaluations = 0
        self.searches = 0
        self.best = math.inf
        self.best_at = 0
        self.best_x = [0.0] * o.dim

    def header(self, stop, fopt):
        o = self.o
        w = self.out.write
        w("Algoritmo = %s\n" % self.algorithm)
        if o.suite != "project":
            w("Suite = %s\nFopt = %s\n" % (o.suite, shortest_text(fopt)))
        w("Funcion = %s\nDimension = %d\nInstancia = %d\nSemilla = %d\n"
          % (o.function, o.dim, o.instance, o.seed))
        w("Presupuesto = %d\nSigma = %g\n" % (o.budget, o.sigma))
        w("Caja = %g,%g\n" % (o.lower, o.upper) if o.has_box else "Caja = ninguna\n")
        w("Objetivo = %g\nParada = %s\n\nPrograma en ejecucion ...\n\n" % (o.target, stop))

    def done(self):
        return self.evaluations >= self.o.budget or self.best <= self.o.target

    def record(self, x, f):
        if self.evaluations >= self.o.budget:
            return
        self.evaluations += 1
        if f < self.best:
            self.best, self.best_at, self.best_x = f, self.evaluations, list(x)
            self.out.write("\n Evaluaciones: %d. Mejor Individuo: %e. Busqueda: %d"
                           % (self.evaluations, f, self.searches))

    def report(self):
        w = self.out.write
        w("\n\nMejor Individuo:\n (" + ", ".join("%e" % v for v in self.best_x) + ")\n\n")
        w("Fitness: %e. Evaluacion Mejor: %d\n" % (self.best, self.best_at))
        w("Evaluaciones: %d. Busquedas: %d\n" % (self.evaluations, self.searches))
        w("\n\n*****  FIN DEL PROGRAMA CMA-ES *******\n")


def shortest_text(v):
    """The shortest %g text that reads back as v, as cmaes_run prints it."""
    return next(t for t in ("%.*g" % (p, v) for p in range(1, 18)) if float(t) == v)


def load_suite():
    path = os.environ.get("BENCH_SUITE_C") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "libbench_suite_c.so")
    lib = ctypes.CDLL(path)
    lib.bench_suite_open.restype = ctypes.c_void_p
    lib.bench_suite_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
    lib.bench_suite_value.restype = ctypes.c_double
    lib.bench_suite_value.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.bench_suite_close.argtypes = [ctypes.c_void_p]
    lib.bbob_suite_open.restype = ctypes.c_void_p
    lib.bbob_suite_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
    lib.bbob_suite_value.restype = ctypes.c_double
    lib.bbob_suite_value.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.bbob_suite_fopt.restype = ctypes.c_double
    lib.bbob_suite_fopt.argtypes = [ctypes.c_void_p]
    lib.bbob_suite_close.argtypes = [ctypes.c_void_p]
    return lib


def open_problem(lib, o):
    """(problem, value, fopt, close) of the suite --suite names; problem is
    None when the suite refuses the function, dimension or instance."""
    if o.suite == "bbob":
        problem = lib.bbob_suite_open(o.function.encode(), o.dim, o.instance)
        fopt = lib.bbob_suite_fopt(problem) if problem else 0.0
        return problem, lib.bbob_suite_value, fopt, lib.bbob_suite_close
    problem = lib.bench_suite_open(o.function.encode(), o.dim, o.instance)
    return problem, lib.bench_suite_value, 0.0, lib.bench_suite_close


def parse_args(argv):
    p = argument_parser("deap_run", "DEAP's CMA-ES on the benchmark suite")
    return checked_args(p, p.parse_args(argv))


def argument_parser(prog, description):
    """The command line of cmaes_run, shared by the Python peers."""
    p = argparse.ArgumentParser(prog=prog, description=description)
    p.add_argument("--function", required=True)
    p.add_argument("--dim", type=int, required=True)
    p.add_argument("--instance", type=int, required=True)
    p.add_argument("--seed", type=int, required=True)
    p.add_argument("--budget", type=int, required=True)
    p.add_argument("--sigma", type=float, default=0.0)
    p.add_argument("--box", default="-5,5")
    p.add_argument("--target", type=float, default=1e-8)
    p.add_argument("--stop", default="default")
    p.add_argument("--suite", choices=("project", "bbob"), default="project")
    return p


def checked_args(p, o):
    """The options checked as cmaes_run checks them, with the defaults filled."""
    if o.dim < 2:
        p.error("--dim takes an integer from 2 to 100000")
    if not 0 <= o.seed <= 4294967295:
        p.error("--seed takes an integer from 0 to 4294967295")
    if o.budget < 1:
        p.error("--budget takes an integer from 1 to 2147483647")
    o.has_box = o.box != "none"
    o.lower, o.upper = (float(v) for v in o.box.split(",")) if o.has_box else (-5.0, 5.0)
    if not o.lower < o.upper:
        p.error("--box takes lo,hi with lo < hi, or none")
    if o.sigma == 0.0:
        o.sigma = (o.upper - o.lower) / 5.0 if o.has_box else 2.0
    try:
        o.rules = parse_rules(o.stop, o.dim)
    except ValueError as e:
        p.error("--stop: %s" % e)
    return o


def problem_refusal(o):
    """Why the suite refused the function, dimension or instance."""
    if o.suite == "bbob" and o.dim > 40:
        return "the bbob suite's dimensions go up to 40"
    if o.suite == "bbob" and o.instance < 1:
        return "the bbob suite's instances start at 1"
    if o.suite == "bbob":
        return "unknown function '%s' of the bbob suite (see cmaes_run --help)" % o.function
    return "unknown function '%s' (see cmaes_run --help)" % o.function


def one_search(o, record, evaluate, starts, creator, cma):
    record.searches += 1
    x0 = [o.lower + (o.upper - o.lower) * starts.uniform() for _ in range(o.dim)]
    best = evaluate(x0)
    if record.done():
        return
    strategy = cma.Strategy(centroid=x0, sigma=o.sigma, lambda_=default_lambda(o.dim))
    watch = RestartWatch(o.rules, o.dim, o.sigma)
    while not record.done():
        population = strategy.generate(creator.Individual)
        for ind in population:
            if record.done():
                return
            ind.fitness.values = (evaluate(ind),)
            best = min(best, ind.fitness.values[0])  # penalised, as DEAP sees it
        strategy.update(population)
        values = [ind.fitness.values[0] for ind in population]
        axes = strategy.diagD
        if watch.after_generation(min(values), max(values), best, strategy.sigma,
                                  float(min(axes)), float(max(axes))):
            return


def main(argv):
    # OpenBLAS splits numpy's eigh over one thread per processor by default,
    # and the split changes the bits: one thread makes a run the same on any
    # machine and keeps parallel runs from crowding each other out. Set
    # before numpy loads, which the library's module (for the rules) does.
    os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
    o = parse_args(argv)
    import numpy
    from deap import base, cma, creator
    lib = load_suite()
    problem, value, fopt, close = open_problem(lib, o)
    if not problem:
        sys.stderr.write("deap_run: %s\n" % problem_refusal(o))
        return 2
    creator.create("FitnessMin", base.Fitness, weights=(-1.0,))
    creator.create("Individual", list, fitness=creator.FitnessMin)
    numpy.random.seed(o.seed)
    record = Record(o, sys.stdout)
    record.header(describe_rules(o.rules), fopt)
    point = (ctypes.c_double * o.dim)()

    def evaluate(x):
        moved = 0.0
        for i, v in enumerate(x):
            point[i] = min(max(v, o.lower), o.upper) if o.has_box else v
            moved += (point[i] - v) ** 2
        f = value(problem, point)
        record.record(point, f)
        return f + moved

    starts = SplitMix64(o.seed)
    while not record.done():
        one_search(o, record, evaluate, starts, creator, cma)
    record.report()
    close(problem)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
