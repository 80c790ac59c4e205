#!/usr/bin/python3
"""suite_runs/runtimes.py and scripts/suite-compare: runtimes to targets
and their ECDF against hand-computed values, and a small comparison run
end to end (its tables, its picture, its resume)."""
import csv
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["SUITE_SOURCE"]
BUILD = os.environ["SUITE_BUILD"]
sys.path.insert(0, os.path.join(SOURCE, "suite_runs"))
import runtimes  # noqa: E402

COMPARE = os.path.join(SOURCE, "scripts", "suite-compare")

# A run's lines: improvements at evaluations 1, 5, 37 and 40.
RUN = """Algoritmo = cmaes_ls

Programa en ejecucion ...


 Evaluaciones: 1. Mejor Individuo: 1.500000e+02. Busqueda: 1
 Evaluaciones: 5. Mejor Individuo: 9.000000e+00. Busqueda: 1
 Evaluaciones: 37. Mejor Individuo: 1.000000e+00. Busqueda: 2
 Evaluaciones: 40. Mejor Individuo: 2.000000e-03. Busqueda: 2

Mejor Individuo:
 (1.000000e+00, 2.000000e+00)

Fitness: 2.000000e-03. Evaluacion Mejor: 40
Evaluaciones: 60. Busquedas: 3


*****  FIN DEL PROGRAMA CMA-ES *******
"""


class Runtimes(unittest.TestCase):
    def test_first_evaluation_at_or_below_each_target(self):
        self.assertEqual(runtimes.runtimes(RUN, [200.0, 100.0, 9.0, 1.0, 1e-3]),
                         [1, 5, 5, 37, None])
        self.assertEqual(runtimes.spent(RUN), 60)
        self.assertTrue(runtimes.is_complete(RUN))
        self.assertFalse(runtimes.is_complete(RUN[:-10]))

    def test_ecdf_counts_pairs_reached_within_each_budget(self):
        # Two runs of three targets: reached at 1, 5, 37 and at 10; two never.
        pairs = [[1, 5, 37], [10, None, None]]
        self.assertEqual(runtimes.ecdf([0, 1, 9, 10, 37, 1000], pairs),
                         [0.0, 1 / 6, 2 / 6, 3 / 6, 4 / 6, 4 / 6])

    def test_the_default_targets(self):
        self.assertEqual(len(runtimes.TARGETS), 51)
        self.assertEqual(runtimes.TARGETS[0], 100.0)
        self.assertAlmostEqual(runtimes.TARGETS[-1], 1e-8, delta=1e-20)


def compare(*args):
    return subprocess.run(["/usr/bin/python3", COMPARE, "--build", BUILD] + list(args),
                          capture_output=True, text=True)


class CompareEndToEnd(unittest.TestCase):
    def test_tables_picture_and_resume(self):
        with tempfile.TemporaryDirectory() as out:
            args = ["--out", out, "--functions", "sphere,rastrigin", "--dims", "2,3",
                    "--instances", "1-2", "--budget-factor", "300", "--algorithms", "project",
                    "--jobs", "2"]
            done = compare(*args)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "targets.csv")) as f:
                rows = list(csv.DictReader(f))
            self.assertEqual(len(rows), 2 * 2 * 2 * 51)
            # A row's runtime is the run's own first line at or below it.
            row = next(r for r in rows if r["function"] == "sphere" and r["dim"] == "3"
                       and r["instance"] == "2" and r["target"] == "1.0e-08")
            path = os.path.join(out, "runs", "project", "sphere", "d-3_i-2_s-1.txt")
            with open(path) as f:
                text = f.read()
            first = next(e for e, b in runtimes.improvements(text) if b <= 1e-8)
            self.assertEqual(row["evaluations"], str(first))
            self.assertEqual(row["budget"], "900")
            self.assertIn("| 3 | project | 4 |", done.stdout)
            with open(os.path.join(out, "summary.md")) as f:
                self.assertEqual(f.read(), done.stdout)
            self.assertGreater(os.path.getsize(os.path.join(out, "ecdf.png")), 1000)
            # IOHanalyzer's layout: that run is the second (instance, seed) pair.
            with open(os.path.join(out, "ioh", "runs.csv")) as f:
                ioh = list(csv.reader(f))
            self.assertEqual(ioh[0], ["algorithm", "function", "dimension", "run", "evaluations",
                                      "best-so-far"])
            mine = [r for r in ioh[1:] if r[:4] == ["project", "sphere", "3", "2"]]
            self.assertEqual([(int(r[4]), float(r[5])) for r in mine],
                             runtimes.improvements(text))
            # Again: every run's output is complete, none is run again.
            before = os.stat(path).st_mtime_ns
            again = compare(*args)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(os.stat(path).st_mtime_ns, before)
            self.assertEqual(again.stdout, done.stdout)

    def test_dry_run_counts_the_runs(self):
        done = compare("--out", "unused", "--dims", "2,5", "--instances", "1-3", "--seeds", "1,2",
                       "--algorithms", "project,deap", "--dry-run")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "600 runs: 2 algorithms, 25 functions, 2 dimensions, "
                                      "3 instances, 2 seeds\n")

    def test_unknown_algorithm_refused(self):
        done = compare("--out", "unused", "--algorithms", "project,cma", "--dry-run")
        self.assertEqual(done.returncode, 2)
        self.assertIn("unknown algorithm 'cma'", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
