#!/usr/bin/python3
"""Runtimes to targets read from a suite program's lines and their ECDF
against hand-computed values, and scripts/suite-compare end to end (the
sweep's tables, its picture, the summary, the export, its resume)."""
import csv
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["SUITE_SOURCE"]
BUILD = os.environ["SUITE_BUILD"]
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
from sweeplib import cmaes_run, suite_output, targets  # noqa: E402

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


def run_of(text):
    result = suite_output.parse(text)
    return targets.Run(cmaes_run.run_trace({}, result), cmaes_run.run_budget({}, result))


class Runtimes(unittest.TestCase):
    def test_first_evaluation_at_or_below_each_target(self):
        run = run_of(RUN)
        self.assertEqual([run.runtime(t) for t in [200.0, 100.0, 9.0, 1.0, 1e-3]],
                         [1, 5, 5, 37, None])
        self.assertEqual(run.budget, 60)
        self.assertTrue(suite_output.is_complete(RUN))
        self.assertFalse(suite_output.is_complete(RUN[:-10]))
        self.assertEqual(suite_output.parse(RUN[:-10]).status, "failed")

    def test_ecdf_counts_pairs_reached_within_each_budget(self):
        # Two runs of three targets: reached at 1, 5, 37 and at 10; two never.
        runs = [targets.Run([(1, 3.0), (5, 2.0), (37, 1.0)], 40), targets.Run([(10, 3.0)], 40)]
        self.assertEqual(targets.ecdf(runs, [3.0, 2.0, 1.0]),
                         [(1, 1 / 6), (5, 2 / 6), (10, 3 / 6), (37, 4 / 6)])

    def test_the_default_targets(self):
        self.assertEqual(len(cmaes_run.SUITE_TARGETS), 51)
        self.assertEqual(cmaes_run.SUITE_TARGETS[0], 100.0)
        self.assertAlmostEqual(cmaes_run.SUITE_TARGETS[-1], 1e-8, delta=1e-20)


def compare(*args):
    return subprocess.run(["/usr/bin/python3", COMPARE, "--build", BUILD] + list(args),
                          capture_output=True, text=True)


def read_rows(path):
    with open(path) as f:
        return list(csv.DictReader(f))


class CompareEndToEnd(unittest.TestCase):
    def test_tables_picture_and_resume(self):
        with tempfile.TemporaryDirectory() as out:
            args = ["--out", out, "--functions", "sphere,rastrigin", "--dims", "2,3",
                    "--instances", "1-2", "--budget-factor", "300", "--algorithms", "project",
                    "--jobs", "2"]
            done = compare(*args)
            self.assertEqual(done.returncode, 0, done.stderr)
            rows = read_rows(os.path.join(out, "targets.csv"))
            self.assertEqual(len(rows), 2 * 2 * 2 * 51)
            # A row's runtime is the run's own first line at or below it.
            row = next(r for r in rows if r["function"] == "sphere" and r["dim"] == "3"
                       and r["instance"] == "2" and float(r["target"]) == 1e-8)
            path = os.path.join(out, "runs", "project_sphere_d3_i2", "seed-1", "output.txt")
            with open(path) as f:
                text = f.read()
            first = run_of(text).runtime(1e-8)
            self.assertEqual(row["ert_evaluations"], "%.6e" % first if first else "inf")
            (final,) = [r for r in read_rows(os.path.join(out, "final.csv"))
                        if r["config"] == "project_sphere_d3_i2"]
            self.assertEqual(final["budget"], "900")
            self.assertIn("| 3 | project | 4 |", done.stdout)
            with open(os.path.join(out, "summary.md")) as f:
                self.assertEqual(f.read(), done.stdout)
            self.assertGreater(os.path.getsize(os.path.join(out, "ecdf.png")), 1000)
            # IOHanalyzer's layout: that run is named by its instance and seed;
            # its improvements, then the evaluations it spent.
            with open(os.path.join(out, "ioh", "runs.csv")) as f:
                ioh = list(csv.reader(f))
            self.assertEqual(ioh[0], ["evaluations", "best-so-far", "function", "algorithm",
                                      "dimension", "run"])
            mine = [(int(r[0]), float(r[1])) for r in ioh[1:]
                    if r[2:] == ["sphere", "project", "3", "i2-s1"]]
            trace = run_of(text).trace
            if run_of(text).budget > trace[-1][0]:
                trace.append((run_of(text).budget, trace[-1][1]))
            self.assertEqual(mine, trace)
            # Again: every run's output is complete, none is run again.
            before = os.stat(path).st_mtime_ns
            again = compare(*args)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(os.stat(path).st_mtime_ns, before)
            self.assertIn("8 runs, 8 finished before, 0 to run", again.stderr)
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
