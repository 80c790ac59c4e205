#!/usr/bin/python3
"""deap_run.py's stop rules, which it applies to DEAP's search itself: each
fires on a case built for it and nowhere else."""
import importlib.util
import os
import unittest

RUN_MODULE = importlib.util.spec_from_file_location("deap_run", os.environ["DEAP_RUN"])
deap_run = importlib.util.module_from_spec(RUN_MODULE)
RUN_MODULE.loader.exec_module(deap_run)

FLAT = (1.0, 1.0 + 1e-13, 1.0, 0.5, 0.1, 1.0)     # low, high, best, sigma, min, max axis
SPREAD = (1.0, 2.0, 1.0, 0.5, 0.1, 1.0)


# The reason each rule gives, as the library's table names it.
REASONS = {rule.name: rule.reason for rule in deap_run.stop_rules()}


def only(name, value):
    rules = deap_run.parse_rules("none", 10)
    rules[name] = value
    return rules


def first_rule(rules, generation, count=100):
    """The rule that fires first over count copies of the generation, and
    the generation (from 1) where it does; (None, 0) when none does."""
    watch = deap_run.RestartWatch(rules, 10, 1.0)
    for k in range(1, count + 1):
        fired = watch.after_generation(*generation)
        if fired:
            return fired, k
    return None, 0


class Rules(unittest.TestCase):
    # n = 10: lambda = 10, the tolfun window 10 + 30 = 40 generations.
    CASES = [
        ("tolfun", 1e-11, FLAT, 40),
        ("tolfun", 1e-11, SPREAD, 0),                         # the last generation is not flat
        ("tolx", 1e-11, (1, 2, 1, 1e-12, 0.5, 20.0), 0),      # 2e-11 is not below 1e-11
        ("tolx", 1e-11, (1, 2, 1, 1e-12, 0.5, 1.0), 1),
        ("tolupsigma", 1e20, (1, 2, 1, 2e20, 0.5, 1.0), 1),
        ("tolupsigma", 1e20, (1, 2, 1, 2e20, 0.5, 4.0), 0),   # below 1e20 times the axis
        ("stagnation", 30, SPREAD, 31),                       # the first generation sets the best
        ("max_condition", 1e14, (1, 2, 1, 1.0, 1e-8, 1.0), 1),  # (1e8)^2
        ("max_condition", 1e14, (1, 2, 1, 1.0, 1e-6, 1.0), 0),  # 1e12
        ("max_condition", 1e14, (1, 2, 1, 1.0, 0.0, 1.0), 1),   # a zero axis
    ]

    def test_each_fires_on_its_case_and_only_there(self):
        for name, value, generation, at in self.CASES:
            with self.subTest(rule=name, generation=generation):
                self.assertEqual(first_rule(only(name, value), generation),
                                 (REASONS[name], at) if at else (None, 0))

    def test_a_better_value_starts_the_stagnation_count_again(self):
        watch = deap_run.RestartWatch(only("stagnation", 3), 10, 1.0)
        fired = None
        for at, best in enumerate([5, 5, 4, 4, 4, 3, 3, 3, 3, 3], 1):
            fired = watch.after_generation(best, best + 1, best, 1.0, 0.5, 1.0)
            if fired:
                break
        self.assertEqual((fired, at), ("stagnation", 9))

    def test_the_same_defaults_and_text_as_cmaes_run(self):
        self.assertEqual(deap_run.describe_rules(deap_run.parse_rules("tolx=1e-3,stagnation=7", 10)),
                         "tolfun=1e-11,tolx=0.001,tolupsigma=1e+20,stagnation=7,max_condition=1e+14")
        self.assertEqual(deap_run.default_rules(10)["stagnation"], 416)

    def test_every_rule_of_the_library_has_a_default(self):
        self.assertEqual(set(deap_run.default_rules(10)), set(REASONS))
        self.assertEqual(REASONS["max_condition"], "condition")


if __name__ == "__main__":
    unittest.main(verbosity=2)
