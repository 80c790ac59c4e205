#!/usr/bin/python3
"""Ask and tell with a process pool: the points of each generation go to a
concurrent.futures.ProcessPoolExecutor at once, and their values come back
in the order asked, so the search ends with the same bits as the one that
evaluates its points one by one here. Prints the result, whether the two
searches agree, and their times."""
import argparse
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import cmaes_ls

DIM, BUDGET, SEED = 10, 400, 1
SECONDS_PER_POINT = 0.001


def simulation(x):
    """Stands for an expensive simulation: about a millisecond of work,
    then the value of a shifted sphere."""
    end = time.perf_counter() + SECONDS_PER_POINT
    while time.perf_counter() < end:
        pass
    return float(np.dot(x - 0.3, x - 0.3))


def one_by_one(X):
    return [simulation(x) for x in X]


def through(pool, workers):
    """Evaluates the rows of X in the pool, in their order, a share per
    worker (one message each instead of one per point)."""
    return lambda X: list(pool.map(simulation, X, chunksize=-(-len(X) // workers)))


def search(evaluate):
    """One search of simulation; evaluate(X) gives the values of the rows of X."""
    ls = cmaes_ls.LocalSearch(simulation, DIM, max_evals=BUDGET, seed=SEED)
    x0 = np.zeros(DIM)
    run = ls.start(x0, simulation(x0), ls.new_state(0.5))
    while not run.done:
        X = run.ask()  # a k x DIM array, k at most the population size
        run.tell(evaluate(X))
    return run.result


def timed(work):
    start = time.perf_counter()
    result = work()
    return result, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=4, help="processes of the pool")
    workers = parser.parse_args().workers

    alone, seconds_alone = timed(lambda: search(one_by_one))
    with ProcessPoolExecutor(workers) as pool:
        list(pool.map(simulation, np.zeros((workers, DIM))))  # the workers start before the clock
        pooled, seconds_pooled = timed(lambda: search(through(pool, workers)))

    print("f = %.6e after %d evaluations (%s)" % (alone.f, alone.evaluations, alone.reason))
    print("the pool's search, the same bits:",
          pooled.x.tobytes() == alone.x.tobytes() and pooled.f == alone.f)
    print("one by one %.3f s, %d workers %.3f s: %.2f times faster"
          % (seconds_alone, workers, seconds_pooled, seconds_alone / seconds_pooled))


if __name__ == "__main__":
    main()
