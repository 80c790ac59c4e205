#!/usr/bin/python3
"""cmaes_run: the same bytes from the same seed, the budget spent to the
end through restarts, the record of the best across searches, the target
and the stop rules, and the refusals of a bad command line."""
import unittest

from suite_run_support import BANNER, echo, final, progress, program, run

BASE = ["--function", "rastrigin_rotated", "--dim", 4, "--instance", 2, "--budget", 6000]


class Reproducible(unittest.TestCase):
    def test_same_seed_same_bytes_other_seed_other_run(self):
        exe = program("CMAES_RUN")
        a = run(exe, *BASE, "--seed", 11).stdout
        b = run(exe, *BASE, "--seed", 11).stdout
        c = run(exe, *BASE, "--seed", 12).stdout
        self.assertEqual(a, b)
        self.assertNotEqual(progress(a), progress(c))

    def test_the_seed_is_all_that_differs(self):
        # The same instance of the function whatever the seed: the same
        # settings echoed but the seed.
        exe = program("CMAES_RUN")
        a = echo(run(exe, *BASE, "--seed", 1).stdout)
        b = echo(run(exe, *BASE, "--seed", 2).stdout)
        self.assertEqual(a.pop("Semilla"), "1")
        self.assertEqual(b.pop("Semilla"), "2")
        self.assertEqual(a, b)


class BudgetAndRestarts(unittest.TestCase):
    def test_restarts_spend_the_whole_budget(self):
        out = run(program("CMAES_RUN"), *BASE, "--seed", 5, "--target", 0).stdout
        best, best_at, evaluations, searches = final(out)
        self.assertEqual(evaluations, 6000)
        self.assertGreater(searches, 1)
        self.assertTrue(out.endswith("\n\n" + BANNER))
        lines = progress(out)
        # Improvements only: evaluations rise, the best falls (in print: not
        # below its 7 digits), the search
        # number never goes back, and the record is not reset by a restart.
        for (e0, b0, s0), (e1, b1, s1) in zip(lines, lines[1:]):
            self.assertLess(e0, e1)
            self.assertLessEqual(b1, b0)  # printed to 7 digits
            self.assertLessEqual(s0, s1)
        self.assertEqual(lines[0][0], 1)
        self.assertEqual((lines[-1][0], lines[-1][1]), (best_at, best))
        self.assertLessEqual(max(s for _, _, s in lines), searches)

    def test_no_rules_one_search(self):
        out = run(program("CMAES_RUN"), *BASE, "--seed", 5, "--target", 0, "--stop", "none").stdout
        self.assertEqual(final(out)[2:], (6000, 1))

    def test_rules_end_searches_early(self):
        # A coarse tolx ends each search on the sphere long before the budget.
        exe = program("CMAES_RUN")
        out = run(exe, "--function", "sphere", "--dim", 3, "--instance", 1, "--seed", 2,
                  "--budget", 3000, "--target", 0, "--stop", "tolx=1e-3").stdout
        best, _, evaluations, searches = final(out)
        self.assertEqual(evaluations, 3000)
        self.assertGreater(searches, 5)
        self.assertIn("tolx=0.001,", echo(out)["Parada"])

    def test_the_target_ends_the_run(self):
        out = run(program("CMAES_RUN"), "--function", "sphere", "--dim", 5, "--instance", 3,
                  "--seed", 9, "--budget", 50000).stdout
        best, best_at, evaluations, searches = final(out)
        self.assertLessEqual(best, 1e-8)
        self.assertLess(evaluations, 5000)
        # The generation that met it is finished, no more.
        self.assertLess(evaluations - best_at, 12)
        self.assertEqual(searches, 1)

    def test_the_search_stays_in_the_box(self):
        out = run(program("CMAES_RUN"), "--function", "linear_slope", "--dim", 3, "--instance", 1,
                  "--seed", 4, "--budget", 2000, "--box", "-1,2").stdout
        point = out.split("Mejor Individuo:\n (")[1].split(")")[0]
        for v in point.split(", "):
            self.assertTrue(-1.0 <= float(v) <= 2.0, point)


class Refusals(unittest.TestCase):
    CASES = [
        (["--dim", 4, "--instance", 1, "--seed", 1, "--budget", 10], "--function is missing"),
        (["--function", "nope", "--dim", 4, "--instance", 1, "--seed", 1, "--budget", 10],
         "unknown function 'nope'"),
        (["--function", "sphere", "--dim", 1, "--instance", 1, "--seed", 1, "--budget", 10],
         "--dim takes an integer from 2"),
        (["--function", "sphere", "--dim", 4, "--instance", 1, "--seed", -1, "--budget", 10],
         "--seed takes an integer from 0"),
        (["--function", "sphere", "--dim", 4, "--instance", 1, "--seed", 1, "--budget", 0],
         "--budget takes an integer from 1"),
        (["--function", "sphere", "--dim", 4, "--instance", 1, "--seed", 1, "--budget", 10,
          "--box", "3,1"], "--box takes lo,hi"),
        (["--function", "sphere", "--dim", 4, "--instance", 1, "--seed", 1, "--budget", 10,
          "--stop", "tolx"], "--stop: stop rule 'tolx' is not name=value"),
        (["--function", "sphere", "--dim", 4, "--instance", 1, "--seed", 1, "--budget", 10,
          "--stop", "speed=3"], "--stop: unknown stop rule 'speed'"),
        (["--function", "sphere", "--dim", 4, "--instance", 1, "--seed", 1, "--budget"],
         "--budget needs a value"),
    ]

    def test_each_refusal_says_why_and_exits_2(self):
        for args, why in self.CASES:
            with self.subTest(why=why):
                done = run(program("CMAES_RUN"), *args, check=False)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                self.assertIn("cmaes_run: " + why, done.stderr)
                self.assertIn("usage: cmaes_run --function NAME", done.stderr)

    def test_help_lists_every_function(self):
        done = run(program("CMAES_RUN"), "--help")
        for name in ("sphere", "griewank_rosenbrock", "gallagher_101", "gallagher_21", "lunacek",
                     "ackley"):
            self.assertIn(" " + name, done.stdout)


if __name__ == "__main__":
    unittest.main()
