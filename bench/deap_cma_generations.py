#!/usr/bin/python3
"""DEAP's CMA-ES on the sphere, for cmaes_vs_pagmo's DEAP column.

    deap_cma_generations.py N LAMBDA GENERATIONS

Runs GENERATIONS generations of deap.cma.Strategy (lambda LAMBDA, step size
0.3, from x_i = sin(1 + i)) and prints one line: the seconds per generation,
whether numpy's LAPACK (which DEAP's eigh calls every generation) is
OpenBLAS, and the kernel OpenBLAS chose (one word, "unknown" when it cannot
say). Prints "missing" and exits with 3 when DEAP or numpy is not
installed. The caller sets OPENBLAS_NUM_THREADS for the thread count.
"""
import ctypes
import math
import sys
import time


def uses_openblas():
    try:
        with open("/proc/self/maps") as maps:
            return "openblas" in maps.read().lower()
    except OSError:
        return False


def openblas_kernel():
    """The kernel OpenBLAS runs in this process: threadpoolctl's answer
    where Debian's python3-threadpoolctl is installed, else OpenBLAS's own
    corename or config string."""
    try:
        import threadpoolctl
        for info in threadpoolctl.threadpool_info():
            if info.get("internal_api") == "openblas" and info.get("architecture"):
                return str(info["architecture"])
    except Exception:
        pass
    try:
        with open("/proc/self/maps") as maps:
            paths = [line.split()[-1] for line in maps if "openblas" in line.lower()]
        lib = ctypes.CDLL(paths[0])
        for name in ("openblas_get_corename", "openblas_get_config"):
            if hasattr(lib, name):
                f = getattr(lib, name)
                f.restype = ctypes.c_char_p
                return "-".join(f().decode("ascii", "replace").split())
    except (OSError, IndexError):
        pass
    return "unknown"


def main():
    n, lam, generations = (int(a) for a in sys.argv[1:4])
    try:
        import numpy
        from deap import base, cma, creator
    except ImportError:
        print("missing")
        return 3
    creator.create("FitnessMin", base.Fitness, weights=(-1.0,))
    creator.create("Individual", list, fitness=creator.FitnessMin)
    numpy.random.seed(42)
    start = [math.sin(1.0 + i) for i in range(n)]
    strategy = cma.Strategy(centroid=start, sigma=0.3, lambda_=lam)

    def sphere(ind):
        a = numpy.asarray(ind)
        return (float(a @ a),)

    # One generation first, so that numpy's and LAPACK's start-up is not timed.
    def generation():
        pop = strategy.generate(creator.Individual)
        for ind in pop:
            ind.fitness.values = sphere(ind)
        strategy.update(pop)

    generation()
    t0 = time.perf_counter()
    for _ in range(generations):
        generation()
    seconds = (time.perf_counter() - t0) / generations
    print("%.6e %s %s" % (seconds, "openblas" if uses_openblas() else "other-lapack",
                          openblas_kernel()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
