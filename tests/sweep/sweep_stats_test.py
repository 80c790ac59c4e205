#!/usr/bin/python3
"""The statistics a reviewer asks for: the ERT rule, COCO's simulated
restarts and the bootstrap intervals, the rank-sum test with Bonferroni's
correction, all against small cases worked out by hand; the pooled tables
of a real run-cmaes sweep; targets below the runs' stop refused, or
allowed and marked."""
import csv
import math
import os
import subprocess
import unittest

import sweep_support as support
from sweep_support import read
from sweeplib import stats

INF = math.inf
BUILD = os.environ.get("SUITE_BUILD") or os.path.join(support.SOURCE_DIR, "build")


def run_cmaes(out, *args):
    command = ["/usr/bin/python3", support.SWEEP, "run-cmaes", "--build", BUILD, "--out", out]
    env = dict(os.environ)
    if os.environ.get("DEAP_RUN_PRELOAD"):
        env.update(LD_PRELOAD=os.environ["DEAP_RUN_PRELOAD"], ASAN_OPTIONS="detect_leaks=0")
    return subprocess.run(command + list(args), capture_output=True, text=True, env=env)


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


class ExpectedRunningTimeTest(unittest.TestCase):
    def test_every_evaluation_spent_over_the_successes(self):
        # ([(runtime or None, spent)], ERT)
        table = [
            ([(10, 10), (30, 40)], 20.0),             # two successes: their mean
            ([(10, 10), (None, 100)], 110.0),         # a failure is charged all it spent
            ([(10, 50), (None, 100), (None, 60)], 170.0),   # a success only to the target
            ([(None, 100)], INF),
            ([], None),
        ]
        for attempts, ert in table:
            with self.subTest(attempts=attempts):
                self.assertEqual(stats.expected_running_time(attempts), ert)

    def test_a_simulated_restart_adds_the_failures_drawn_before_a_success(self):
        attempts = [(10, 10), (None, 100), (None, 60)]
        # (the indices drawn, the simulated runtime)
        table = [([0], 10), ([1, 0], 110), ([2, 1, 2, 0], 230)]
        for indices, runtime in table:
            with self.subTest(indices=indices):
                drawn = iter(indices)
                self.assertEqual(stats.simulated_runtime(attempts, lambda: next(drawn)), runtime)
        self.assertIsNone(stats.simulated_runtime([(None, 5)], lambda: 0))


class BootstrapIntervalTest(unittest.TestCase):
    def test_cases_without_spread(self):
        self.assertEqual(stats.ert_interval([(7, 7)] * 5, "k"), (7.0, 7.0))
        self.assertEqual(stats.ert_interval([(None, 9)] * 3, "k"), (INF, INF))
        self.assertEqual(stats.ert_interval([], "k"), (None, None))
        self.assertEqual(stats.success_rate_interval([(7, 7)] * 4, "k"), (1.0, 1.0))
        self.assertEqual(stats.success_rate_interval([(None, 9)] * 4, "k"), (0.0, 0.0))

    def test_one_success_and_one_failure(self):
        """Two runs, a success at 10 and a failure of 100: a sample of two
        simulated runtimes is (20 + 100 K) / 2 with K, the failures drawn
        before two successes, negative-binomial: P(K = 0) = 1/4, so the
        10th percentile is 10; P(K <= 4) = 0.89 and P(K <= 5) = 0.94, so
        the 90th lies between K = 4 and K = 5, 210 and 260."""
        low, high = stats.ert_interval([(10, 10), (None, 100)], "one of each")
        self.assertEqual(low, 10.0)
        self.assertGreaterEqual(high, 210.0)
        self.assertLessEqual(high, 260.0)
        self.assertEqual(stats.ert_interval([(10, 10), (None, 100)], "one of each"),
                         (low, high))   # the same row, the same interval

    def test_the_success_rate_of_half(self):
        """Four runs, two successes: a resampled rate is k/4 with k binomial
        (4, 1/2): P(k = 0) = 1/16, P(k <= 1) = 5/16, P(k <= 3) = 15/16, so
        the 10th percentile is 1/4 and the 90th 3/4."""
        attempts = [(1, 1), (2, 2), (None, 5), (None, 5)]
        self.assertEqual(stats.success_rate_interval(attempts, "half"), (0.25, 0.75))


class RankSumTest(unittest.TestCase):
    def test_hand_computed_cases(self):
        # (first, second, U of the first, z, two-sided p)
        table = [
            # ranks 1 2 3 against 4 5 6: U = 0, mean 4.5, variance 9 * 7 / 12
            ([1, 2, 3], [4, 5, 6], 0.0, -1.7457431218879391, 0.0808555983700523),
            # ties: 2 2 2 share rank 3, 3 3 share 5.5; U = 1, variance 9/12 * (7 - 30/30)
            ([1, 2, 2], [2, 3, 3], 1.0, -1.4142135623730951, 0.15729920705028513),
            ([4, 5, 6], [1, 2, 3], 9.0, 1.7457431218879391, 0.0808555983700523),
        ]
        for first, second, u, z, p in table:
            with self.subTest(first=first, second=second):
                got_u, got_z, got_p = stats.rank_sum(first, second)
                self.assertEqual(got_u, u)
                self.assertAlmostEqual(got_z, z, places=12)
                self.assertAlmostEqual(got_p, p, places=12)
        self.assertEqual(stats.rank_sum([1, 1], [1, 1]), (2.0, 0.0, 1.0))   # all tied
        self.assertIsNone(stats.rank_sum([], [1]))

    def test_bonferroni_multiplies_by_the_tests_up_to_one(self):
        self.assertAlmostEqual(stats.bonferroni(0.01, 51), 0.51)
        self.assertEqual(stats.bonferroni(0.03, 51), 1.0)


class FixedBudgetTest(unittest.TestCase):
    def test_medians_at_decades_of_evaluations(self):
        """Three runs: one stops at 50 evaluations, two spend 1000. At 1 and
        10 the bests are 10, 20, 30; at 100, 1e-9 (carried on), 5 and 30; at
        1000, 1e-9, 5 and 4."""
        from sweeplib import fixed_budget, targets
        runs = [targets.Run([(1, 10.0), (50, 1e-9)], 50),
                targets.Run([(1, 20.0), (100, 5.0)], 1000),
                targets.Run([(1, 30.0), (500, 4.0)], 1000)]
        self.assertEqual(list(fixed_budget.rows({("a", "sphere", 2): runs})), [
            ["a", "sphere", 2, 1, 3, "2.000000e+01", "1.500000e+01", "2.500000e+01"],
            ["a", "sphere", 2, 10, 3, "2.000000e+01", "1.500000e+01", "2.500000e+01"],
            ["a", "sphere", 2, 100, 3, "5.000000e+00", "2.500000e+00", "1.750000e+01"],
            ["a", "sphere", 2, 1000, 3, "4.000000e+00", "2.000000e+00", "4.500000e+00"]])


class PooledTablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = support.work_dir("pooled")
        cls.out = os.path.join(cls.work, "sweep")
        cls.done = run_cmaes(cls.out, "--function", "sphere,rastrigin", "--dims", "2,3",
                             "--instances", "1,2", "--seeds", "1,2", "--budget", "150*dim",
                             "--algorithm", "project,deap", "--targets", "10,1,1e-8")

    def test_pooled_over_instances_and_seeds(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        pooled = rows(os.path.join(self.out, "pooled.csv"))
        progress = rows(os.path.join(self.out, "progress.csv"))
        final = rows(os.path.join(self.out, "final.csv"))
        self.assertEqual(len(pooled), 2 * 2 * 2 * 3)
        for row in pooled:
            with self.subTest(row=row):
                mine = [r for r in final if (r["algorithm"], r["function"], r["dim"]) ==
                        (row["algorithm"], row["function"], row["dimension"])]
                self.assertEqual(int(row["runs"]), 4)   # 2 instances times 2 seeds
                target, spent, hits = float(row["target"]), 0, 0
                for run in mine:
                    lines = [int(p["evaluations"]) for p in progress
                             if (p["config"], p["seed"]) == (run["config"], run["seed"])
                             and float(p["best_fitness"]) <= target]
                    hits += bool(lines)
                    spent += lines[0] if lines else int(run["evaluations"])
                self.assertEqual(int(row["successes"]), hits)
                ert = "%.6e" % (spent / hits) if hits else "inf"
                self.assertEqual(row["ert_evaluations"], ert)
                if hits:
                    self.assertLessEqual(float(row["ert_low"]), float(row["ert_high"]))
                    self.assertLessEqual(float(row["success_rate_low"]),
                                         float(row["success_rate"]) + 1e-9)

    def test_the_pictures_of_the_pooled_figures(self):
        for name in ("ert_dimension.png", "ecdf_groups.png"):
            self.assertGreater(os.path.getsize(os.path.join(self.out, name)), 10000, name)
        budget = rows(os.path.join(self.out, "fixed_budget.csv"))
        self.assertEqual({(r["algorithm"], r["runs"]) for r in budget},
                         {("project", "4"), ("deap", "4")})

    def test_a_rank_sum_test_per_target_and_pair(self):
        tests = rows(os.path.join(self.out, "ranksum.csv"))
        self.assertEqual(len(tests), 2 * 2 * 3)   # functions, dimensions, targets; one pair
        for row in tests:
            self.assertEqual((row["algorithm_a"], row["algorithm_b"], row["tests"]),
                             ("project", "deap", "3"))
            self.assertAlmostEqual(float(row["p_bonferroni"]), min(1.0, 3 * float(row["p"])),
                                   places=3)


class BelowStopTest(unittest.TestCase):
    def test_targets_below_the_stop_are_refused_or_marked(self):
        work = support.work_dir("below stop")
        out = os.path.join(work, "sweep")
        grid = ["--function", "sphere", "--dims", "2", "--instances", "1", "--seeds", "1",
                "--budget", "200*dim"]
        message = ("sweep: --targets 1e-09,1e-10: below 1e-08, the runs' stop target (a run "
                   "ends once it reaches it, so reaching less is an overshoot, not a runtime); "
                   "give --allow-below-stop to report them anyway, marked below_stop in every "
                   "table\n")
        refused = run_cmaes(out, *grid, "--targets", "1e-8,1e-9,1e-10")
        self.assertEqual((refused.returncode, refused.stderr), (2, message))
        self.assertFalse(os.path.exists(out))

        done = run_cmaes(out, *grid, "--targets", "1e-8")
        self.assertEqual(done.returncode, 0, done.stderr)
        targets = read(os.path.join(out, "targets.csv"))
        again = subprocess.run(["/usr/bin/python3", support.SWEEP, "report", out, "--targets",
                                "1e-8,1e-9,1e-10"], capture_output=True, text=True)
        self.assertEqual((again.returncode, again.stderr), (2, message))
        self.assertEqual(read(os.path.join(out, "targets.csv")), targets)

        allowed = subprocess.run(["/usr/bin/python3", support.SWEEP, "report", out, "--targets",
                                  "1e-8,1e-9", "--allow-below-stop"], capture_output=True,
                                 text=True)
        self.assertEqual(allowed.returncode, 0, allowed.stderr)
        for table in ("targets.csv", "pooled.csv"):
            with self.subTest(table=table):
                marked = rows(os.path.join(out, table))
                self.assertEqual([(r["target"], r["below_stop"]) for r in marked],
                                 [("1e-08", ""), ("1e-09", "yes")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
