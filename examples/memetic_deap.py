#!/usr/bin/python3
"""A memetic algorithm on DEAP: a steady-state genetic algorithm on the
Ackley function, whose best individual gets a CMA-ES local search every
few generations. Each individual that has been searched keeps its own
search state beside it (ind.state), so the next search of the same
individual continues the adapted step size and covariance matrix. Each
local search has a seed of its own, made from the run's seed and the
search's number, and stop rules that end it once its basin is exhausted;
the GA's children are evaluated in parallel by a process pool (DEAP's
toolbox.map), which changes no printed digit.

    examples/memetic_deap.py [--seed S] [--evaluations E] [--no-local-search]
                             [--compare] [--every K] [--plot FILE.png]
                             [--workers W]

Prints a table of generations (every K-th), the local searches' reasons to
stop, and the final best; --compare runs the GA with and without the local
search on the same seed and evaluation budget; --plot writes the
convergence curve(s); --workers 0 evaluates the children in this process."""

import argparse
import collections
import math
import random
import sys
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from deap import base, creator, tools

import cmaes_ls

DIM = 10
LOWER, UPPER = -32.768, 32.768
POPULATION = 40
CHILDREN = 10          # offspring per generation, replacing the worst
SEARCH_EVERY = 5       # generations between two local searches
SEARCH_BUDGET = 150    # objective calls per local search, at most
SEARCH_SIGMA = 0.5     # step size of a new state: about one local basin
# A search stuck in its basin gives the rest of its budget back to the GA.
SEARCH_STOP = dict(stagnation=6, tolx=1e-9)

# At the top of the module, so that a pool's worker started by spawn or
# forkserver (importing this file) knows the classes too.
if not hasattr(creator, "FitnessMin"):
    creator.create("FitnessMin", base.Fitness, weights=(-1.0,))
    creator.create("Individual", list, fitness=creator.FitnessMin)


def ackley(x):
    """Many local minima on a funnel; the global one, 0, at the origin."""
    n = len(x)
    squares = sum(v * v for v in x)
    cosines = sum(math.cos(2.0 * math.pi * v) for v in x)
    return 20.0 + math.e - 20.0 * math.exp(-0.2 * math.sqrt(squares / n)) - math.exp(cosines / n)


def fitness_of(individual):
    """DEAP's fitness: a tuple (run in the pool's workers)."""
    return (ackley(individual),)


class Counted:
    """The objective calls of a run, the GA's and the local search's."""

    def __init__(self):
        self.calls = 0

    def local(self, x):
        self.calls += 1
        return ackley(x.tolist())

    def evaluate(self, tb, individuals):
        # tb.map keeps the order of its arguments, in a pool too: the
        # fitnesses are those of a serial run.
        for ind, fit in zip(individuals, tb.map(tb.evaluate, individuals)):
            ind.fitness.values = fit
        self.calls += len(individuals)


def search_seed(run_seed, number):
    """The seed of a run's number-th local search: the same in every run
    with that seed, and unrelated to the GA's random stream."""
    return int(np.random.SeedSequence([run_seed, number]).generate_state(1)[0])


def make_toolbox(parallel_map):
    tb = base.Toolbox()
    tb.register("map", parallel_map)
    tb.register("evaluate", fitness_of)
    tb.register("gene", random.uniform, LOWER, UPPER)
    tb.register("individual", tools.initRepeat, creator.Individual, tb.gene, DIM)
    tb.register("population", tools.initRepeat, list, tb.individual)
    tb.register("select", tools.selTournament, tournsize=3)
    tb.register("mate", tools.cxSimulatedBinaryBounded, eta=15.0, low=LOWER, up=UPPER)
    tb.register("mutate", tools.mutPolynomialBounded, eta=20.0, low=LOWER, up=UPPER, indpb=1.0 / DIM)
    return tb


def child_of(parent):
    # A copy of the genes only: a new solution starts without a search state.
    return creator.Individual(parent)


def breed(tb, population):
    children = []
    while len(children) < CHILDREN:
        a, b = map(child_of, tb.select(population, 2))
        tb.mate(a, b)
        tb.mutate(a)
        tb.mutate(b)
        children += [a, b]
    return children[:CHILDREN]


def improve_best(population, objective, budget, seed):
    """One local search of the best individual, continuing its state, with
    its own seed; returns why it stopped."""
    ls = cmaes_ls.LocalSearch(objective.local, DIM, lower=LOWER, upper=UPPER, max_evals=budget,
                              seed=seed, stop=SEARCH_STOP)
    best = min(population, key=lambda ind: ind.fitness.values[0])
    if not hasattr(best, "state"):
        best.state = ls.new_state(SEARCH_SIGMA)
    x1, f1 = ls.apply(best, best.fitness.values[0], best.state)
    best[:] = x1.tolist()
    best.fitness.values = (f1,)
    return ls.last_result.reason


def run(seed, evaluations, local_search, every, parallel_map=map, out=sys.stdout):
    """One run; returns the (evaluations, best) pairs of every generation."""
    random.seed(seed)
    objective = Counted()
    tb = make_toolbox(parallel_map)
    population = tb.population(POPULATION)
    objective.evaluate(tb, population)
    reasons = collections.Counter()

    history = []
    generation = 0
    print("%10s %12s %14s %14s" % ("generation", "evaluations", "best", "mean"), file=out)
    while True:
        fitness = [ind.fitness.values[0] for ind in population]
        history.append((objective.calls, min(fitness)))
        done = objective.calls >= evaluations
        if generation % every == 0 or done:
            print("%10d %12d %14.6e %14.6e" % (generation, objective.calls, min(fitness),
                                              sum(fitness) / len(fitness)), file=out)
        if done:
            break
        generation += 1
        children = breed(tb, population)
        objective.evaluate(tb, children)
        population = sorted(population + children, key=lambda ind: ind.fitness.values[0])[:POPULATION]
        left = evaluations - objective.calls
        if local_search and generation % SEARCH_EVERY == 0 and left > 0:
            number = sum(reasons.values()) + 1
            reasons[improve_best(population, objective, min(SEARCH_BUDGET, left),
                                 search_seed(seed, number))] += 1
    if local_search:
        print("local searches: %d, stopped by %s" % (sum(reasons.values()), ", ".join(
            "%s %d" % (reason, count) for reason, count in sorted(reasons.items()))), file=out)
    print("final best %.6e after %d evaluations" % (history[-1][1], history[-1][0]), file=out)
    return history


def plot(curves, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6, 4), dpi=100)
    for label, history in curves:
        ax.plot([e for e, _ in history], [b for _, b in history], label=label)
    ax.set_xlabel("objective calls")
    ax.set_ylabel("best fitness")
    ax.set_yscale("log")
    ax.set_title("Ackley, n = %d" % DIM)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--evaluations", type=int, default=6000, help="objective calls of the run")
    p.add_argument("--no-local-search", action="store_true", help="the GA alone")
    p.add_argument("--compare", action="store_true", help="the GA with and without the local search")
    p.add_argument("--every", type=int, default=10, help="print every K-th generation")
    p.add_argument("--plot", metavar="FILE", help="write the convergence plot (PNG)")
    p.add_argument("--workers", type=int, default=4,
                   help="processes evaluating the GA's children (0: in this process)")
    args = p.parse_args(argv)

    modes = [not args.no_local_search] if not args.compare else [False, True]
    curves = []
    pool = ProcessPoolExecutor(args.workers) if args.workers > 0 else None
    try:
        for local_search in modes:
            label = "GA + CMA-ES local search" if local_search else "GA alone"
            print("# %s, seed %d" % (label, args.seed))
            curves.append((label, run(args.seed, args.evaluations, local_search, args.every,
                                      pool.map if pool else map)))
    finally:
        if pool:
            pool.shutdown()
    if args.plot:
        plot(curves, args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
