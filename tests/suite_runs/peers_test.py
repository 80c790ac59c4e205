#!/usr/bin/python3
"""pagmo_run and deap_run against cmaes_run: the same settings echoed, the
same first evaluation (the start point, from the seed alone), the budget
spent to the end, the same bytes from the same seed. A peer that is not
installed is skipped, saying so."""
import os
import subprocess
import sys
import unittest

from suite_run_support import echo, final, progress, program, run

RUN = ["--function", "ellipsoid_rotated", "--dim", 3, "--instance", 4, "--budget", 1500,
       "--target", 0]


def deap_environment():
    """A sanitized build's library needs its runtime preloaded into Python
    (and Python's own leaks are not ours)."""
    env = dict(os.environ)
    if os.environ.get("DEAP_RUN_PRELOAD"):
        env.update(LD_PRELOAD=os.environ["DEAP_RUN_PRELOAD"], ASAN_OPTIONS="detect_leaks=0")
    return env


def peers():
    found = {}
    if os.environ.get("PAGMO_RUN"):
        found["pagmo2"] = [os.environ["PAGMO_RUN"]]
    deap = subprocess.run(["/usr/bin/python3", "-c", "import deap.cma"], capture_output=True)
    if deap.returncode == 0:
        found["deap"] = ["/usr/bin/python3", os.environ["DEAP_RUN"]]
    return found


def run_peer(command, *args):
    env = deap_environment() if command[0] == "/usr/bin/python3" else None
    return run(command[0], *(command[1:] + list(args)), env=env)


class SameRuns(unittest.TestCase):
    def test_each_peer_runs_the_same_problem_from_the_same_start(self):
        mine = run(program("CMAES_RUN"), *RUN, "--seed", 21).stdout
        for name, command in PEERS.items():
            with self.subTest(peer=name):
                theirs = run_peer(command, *RUN, "--seed", 21).stdout
                a, b = echo(mine), echo(theirs)
                self.assertEqual(b.pop("Algoritmo"), name)
                a.pop("Algoritmo")
                a.pop("Parada")
                b.pop("Parada")
                self.assertEqual(a, b)
                # The start point is the first evaluation of each.
                self.assertEqual(progress(mine)[0], progress(theirs)[0])
                self.assertEqual(final(theirs)[2], 1500)

    def test_each_peer_is_reproducible_from_its_seed(self):
        for name, command in PEERS.items():
            with self.subTest(peer=name):
                a = run_peer(command, *RUN, "--seed", 8).stdout
                b = run_peer(command, *RUN, "--seed", 8).stdout
                c = run_peer(command, *RUN, "--seed", 9).stdout
                self.assertEqual(a, b)
                self.assertNotEqual(progress(a), progress(c))

    def test_each_peer_meets_an_easy_target(self):
        for name, command in PEERS.items():
            with self.subTest(peer=name):
                out = run_peer(command, "--function", "sphere", "--dim", 4, "--instance", 1,
                               "--seed", 3, "--budget", 20000).stdout
                best, _, evaluations, _ = final(out)
                self.assertLessEqual(best, 1e-8)
                self.assertLess(evaluations, 20000)


class DeapThreads(unittest.TestCase):
    def test_deap_runs_on_one_blas_thread_unless_told_otherwise(self):
        # On a 20-D rotated problem OpenBLAS's split over several threads
        # changes the bits of numpy's eigh, so the run would depend on the
        # machine's processor count.
        if "deap" not in PEERS:
            self.skipTest("python3-deap is not installed")
        args = ["--function", "rastrigin_rotated", "--dim", "20", "--instance", "2",
                "--seed", "1", "--budget", "2000"]
        unset = {k: v for k, v in deap_environment().items() if k != "OPENBLAS_NUM_THREADS"}
        one = dict(unset, OPENBLAS_NUM_THREADS="1")
        command = PEERS["deap"] + args
        default = subprocess.run(command, env=unset, capture_output=True, text=True, check=True)
        single = subprocess.run(command, env=one, capture_output=True, text=True, check=True)
        self.assertEqual(default.stdout, single.stdout)


PEERS = peers()

if __name__ == "__main__":
    for missing in sorted({"pagmo2", "deap"} - set(PEERS)):
        print("%s is not installed (pagmo2: libpagmo-dev, deap: python3-deap): skipped" % missing)
    if not PEERS:
        sys.exit(77)
    unittest.main()
