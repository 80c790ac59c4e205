#!/usr/bin/python3
"""What the Python module gains from running work in parallel.

    bench/python_parallel.py [--build DIR] [--threads T] [--workers W]
    bench/python_parallel.py [--build DIR] --single

Threads: T searches at N = 100 with a numpy objective, each its own
LocalSearch with its own seed, in T threads at once against the same
searches one after another (wall times; the results are checked equal).
Processes: examples/ask_tell_pool.py's search (N = 10, an objective that
takes about a millisecond), its generations through a ProcessPoolExecutor
of W workers, by executor= and by the example's ask and tell, against the
same search evaluating one point at a time. T and W default to 4, or the
machine's cores if fewer. Each time is the best of three rounds. With
--single it runs the first thread's search once, alone and untimed, for a
profiler (valgrind --tool=callgrind) to count what it spends where."""

import argparse
import os
import sys
import threading
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

DIM_THREADS, BUDGET_THREADS = 100, 3000

# The process pool's search is the example's, so that the two agree.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))


def shifted_sphere(x):
    return float(np.dot(x - 0.3, x - 0.3))


def one_search(cmaes_ls, seed, **options):
    dim = options.pop("dim", DIM_THREADS)
    f = options.pop("f", shifted_sphere)
    ls = cmaes_ls.LocalSearch(f, dim, max_evals=options.pop("budget", BUDGET_THREADS), seed=seed,
                              **options)
    x, fx = ls.apply(np.zeros(dim), f(np.zeros(dim)), ls.new_state(0.5))
    return x.tobytes(), fx


def best_of(rounds, work):
    times, result = [], None
    for _ in range(rounds):
        start = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - start)
    return min(times), result


def threaded(cmaes_ls, count):
    results = [None] * count

    def run(i):
        results[i] = one_search(cmaes_ls, i + 1)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    cores = len(os.sched_getaffinity(0))
    parser.add_argument("--threads", type=int, default=min(4, cores))
    parser.add_argument("--workers", type=int, default=min(4, cores))
    parser.add_argument("--single", action="store_true", help="one search, for a profiler")
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import cmaes_ls

    if args.single:
        one_search(cmaes_ls, 1)
        return

    t = args.threads
    sequential, alone = best_of(3, lambda: [one_search(cmaes_ls, i + 1) for i in range(t)])
    parallel, together = best_of(3, lambda: threaded(cmaes_ls, t))
    if together != alone:
        sys.exit("threads: the searches differ from the sequential ones")
    print("threads: %d searches at N = %d, budget %d" % (t, DIM_THREADS, BUDGET_THREADS))
    print("  one after another  %8.3f s" % sequential)
    print("  %d threads          %8.3f s" % (t, parallel))
    print("  speed-up           %8.2f (goal %.2f)" % (sequential / parallel, 0.75 * t))

    import ask_tell_pool as example
    w = args.workers
    pool_options = dict(dim=example.DIM, f=example.simulation, budget=example.BUDGET)
    one_by_one, plain = best_of(3, lambda: one_search(cmaes_ls, example.SEED, **pool_options))
    with ProcessPoolExecutor(w) as pool:
        pooled, through_pool = best_of(
            3, lambda: one_search(cmaes_ls, example.SEED, executor=pool, **pool_options))
        asked, told = best_of(3, lambda: example.search(example.through(pool, w)))
    if through_pool != plain or (told.x.tobytes(), told.f) != plain:
        sys.exit("processes: the search differs from the one-by-one search")
    print("processes: examples/ask_tell_pool.py's search at N = %d, budget %d, an objective of "
          "%.0f ms" % (example.DIM, example.BUDGET, example.SECONDS_PER_POINT * 1000))
    print("  one point at a time %7.3f s" % one_by_one)
    print("  %d workers, executor= %6.3f s   speed-up %5.2f" % (w, pooled, one_by_one / pooled))
    print("  %d workers, ask/tell  %6.3f s   speed-up %5.2f" % (w, asked, one_by_one / asked))

if __name__ == "__main__":
    main()
