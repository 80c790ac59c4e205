#!/usr/bin/python3
"""What the Python module adds to a search: one apply at N = 10 with budget
100 and a trivial objective (x[0]) through the module, against the same
search in C++ plus the cost of calling that Python objective 100 times.

    bench/python_bench.py [--build DIR] [--repeats R] [--cycles C]
    bench/python_bench.py --instructions [--build DIR]

Prints the three times and the ratio module / (C++ + calls). The three
are measured in turn, C times over, on one core (the C++ program too), and
each time is the best round of R repetitions seen, so that a busy machine
slows none of them more than the others. With --instructions it counts executed instructions instead, under
valgrind (callgrind): slow, but the same on a busy machine as on an idle one.

It runs with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset (it starts itself
again without them), so that numpy's OpenBLAS picks its own kernel, and
prints that kernel and the machine's load."""

import argparse
import collections
import itertools
import os
import re
import subprocess
import sys
import time

DIM, BUDGET = 10, 100
PINNING = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")


def machine_load():
    try:
        with open("/proc/loadavg") as f:
            return f.read().strip()
    except OSError:
        return "unknown"


def module_apply(cmaes_ls, repeats):
    """A round of R applies through the module, each like the C++ one."""
    f = lambda x: x[0]  # noqa: E731  (the trivial objective)
    ls = cmaes_ls.LocalSearch(f, DIM, max_evals=BUDGET)
    x0 = [0.5] * DIM

    def round_seconds():
        start = time.perf_counter()
        for _ in range(repeats):
            cmaes_ls.seed(1)
            ls.apply(x0, 0.5, ls.new_state(1.0))
        return (time.perf_counter() - start) / repeats

    return round_seconds


def python_calls(repeats):
    """BUDGET calls of the objective from C (map), as the module makes them."""
    import numpy as np

    f = lambda x: x[0]  # noqa: E731
    x = np.full(DIM, 0.5)
    x.flags.writeable = False

    def round_seconds():
        start = time.perf_counter()
        for _ in range(repeats):
            collections.deque(map(f, itertools.repeat(x, BUDGET)), maxlen=0)
        return (time.perf_counter() - start) / repeats

    return round_seconds


def cpp_apply(build, repeats):
    """The C++ program's best of five rounds of R applies."""
    program = os.path.join(build, "bench", "python_baseline")

    def round_seconds():
        out = subprocess.run([program, str(repeats)], capture_output=True, text=True,
                             check=True).stdout
        return float(out.split()[1])

    return round_seconds


def instructions(command):
    """Instructions executed by a command, as callgrind counts them."""
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                          capture_output=True, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def instructions_per_apply(args):
    """Per apply (or per BUDGET calls): the difference between two counts of
    repetitions, so that start-up and imports cancel out."""
    low, high = 100, 300
    here = [sys.executable, os.path.abspath(__file__), "--build", args.build, "--only"]
    per = []
    for part, applies in (("module", 1), ("cpp", 5), ("calls", 1)):  # the C++ program runs 5 rounds
        if part == "cpp":
            command = lambda r: [os.path.join(args.build, "bench", "python_baseline"), str(r)]  # noqa: E731
        else:
            command = lambda r, part=part: here + [part, "--repeats", str(r)]  # noqa: E731
        per.append((instructions(command(high)) - instructions(command(low))) / ((high - low) * applies))
    return per


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default="build", help="the build directory (Release)")
    p.add_argument("--repeats", type=int, default=1000)
    p.add_argument("--cycles", type=int, default=10)
    p.add_argument("--instructions", action="store_true", help="count instructions (valgrind)")
    p.add_argument("--only", choices=["module", "calls"], help=argparse.SUPPRESS)
    args = p.parse_args(argv)
    if any(name in os.environ for name in PINNING):
        # Before numpy loads: OpenBLAS reads these once, at start-up.
        env = {k: v for k, v in os.environ.items() if k not in PINNING}
        os.execve(sys.executable, [sys.executable, os.path.abspath(__file__)] + argv, env)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from deap_cma_generations import openblas_kernel
    sys.path.insert(0, os.path.join(args.build, "python"))
    import cmaes_ls

    if args.only:  # one part, once, for the instruction count
        part = module_apply(cmaes_ls, args.repeats) if args.only == "module" else python_calls(args.repeats)
        part()
        return 0
    if not args.only:
        print("machine load (/proc/loadavg): %s" % machine_load())
    if args.instructions:
        i_module, i_cpp, i_calls = instructions_per_apply(args)
        print("apply through the module   %10.0f instructions" % i_module)
        print("apply in C++               %10.0f instructions" % i_cpp)
        print("%d Python objective calls %10.0f instructions" % (BUDGET, i_calls))
        print("ratio module / (C++ + calls) %.3f" % (i_module / (i_cpp + i_calls)))
        return 0

    # One core for all three: cores of a shared machine differ in load.
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    rounds = [module_apply(cmaes_ls, args.repeats), cpp_apply(args.build, args.repeats),
              python_calls(args.repeats)]
    best = [float("inf")] * 3
    for _ in range(args.cycles):
        for k, round_seconds in enumerate(rounds):
            best[k] = min(best[k], round_seconds())
    t_module, t_cpp, t_calls = best
    print("apply through the module   %8.2f us" % (t_module * 1e6))
    print("apply in C++               %8.2f us" % (t_cpp * 1e6))
    print("%d Python objective calls %8.2f us" % (BUDGET, t_calls * 1e6))
    print("ratio module / (C++ + calls) %.3f" % (t_module / (t_cpp + t_calls)))
    print("numpy's OpenBLAS kernel: %s (OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset)"
          % openblas_kernel())
    print("machine load (/proc/loadavg) at the end: %s" % machine_load())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
