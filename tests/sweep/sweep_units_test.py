#!/usr/bin/python3
"""The sweep's pieces that need no program: reading a base file, writing a
run's file, the grid, reading a run's output, and the quartiles."""
import os
import unittest

import sweep_support as support
from sweeplib import adapters, ee_ml, engines, grid, output, progress, stats, targets, template

CASES = os.path.join(support.SOURCE_DIR, "tests", "data", "ee_ml_cases")


def case_file(case, name):
    return support.read(os.path.join(CASES, case, name))


class BaseFileTest(unittest.TestCase):
    def test_example_is_read_and_written_back_to_the_byte(self):
        text = case_file("example_configuration", "entrada.dat")
        values = template.read_base(text)
        self.assertEqual(values, {
            "n_x": 10, "n_gen_ee": 500, "Mu": 15, "Landa": 100, "N_sigma": 10,
            "N_alfa": 45, "Omega_x": 3, "Omega_sigma": 1, "Omega_alfa": 0,
            "Delta_x": 2, "Delta_sigma": 15, "Delta_alfa": 2, "Semilla": "12345"})
        self.assertEqual(template.write_run_file(values), text)

    def test_labels_spread_over_lines_are_read(self):
        values = template.read_base(case_file("layout_spread", "entrada.dat"))
        self.assertEqual(len(values), 13)

    def test_damaged_files_are_refused_naming_the_field(self):
        table = [
            (support.BASE.replace("Landa =", "Lambda ="),
             'field 4 (Landa): expected "Numero de hijos en la EE. Landa =" at line 4, column 1'),
            (support.BASE.replace("entrada = 5", "entrada = 5.5"),
             "field 1 (n_x): expected an integer at line 1, column 34"),
            (support.BASE.replace("Evolucion", "Evoluci\xf3n"),
             'field 2 (n_gen_ee): expected "Numero de Generaciones de la Estrategia de '
             'Evolucion =" at line 2, column 1'),
            (support.BASE.split("Semilla")[0],
             'field 13 (Semilla): expected "Semilla =" at line 13, column 1'),
            (support.BASE.replace("Mu = 10", "Mu = 1e1"),
             "field 3 (Mu): expected an integer at line 3, column 33"),
            (" " + support.BASE,
             'field 1 (n_x): expected "Numero de variables de entrada =" at line 1, column 1'),
            ("", 'field 1 (n_x): expected "Numero de variables de entrada =" at line 1, column 1'),
        ]
        for text, message in table:
            with self.subTest(message=message):
                with self.assertRaises(template.TemplateError) as caught:
                    template.read_base(text)
                self.assertEqual(str(caught.exception), message)


class GridTest(unittest.TestCase):
    def test_seed_lists(self):
        table = [("1-3", [1, 2, 3]), ("5", [5]), ("1-2,7,10-11", [1, 2, 7, 10, 11]),
                 (" 4 - 5 ", [4, 5])]
        for text, seeds in table:
            with self.subTest(text=text):
                self.assertEqual(grid.parse_seeds(text), seeds)

    def test_bad_seed_lists(self):
        table = [("3-1", "ends before it starts"), ("a", "cannot read 'a'"),
                 ("", "cannot read ''"), ("1-3,2", "seed 2 given twice")]
        for text, message in table:
            with self.subTest(text=text):
                with self.assertRaisesRegex(grid.GridError, message):
                    grid.parse_seeds(text)

    def test_bad_settings(self):
        table = [(["Lambda=4"], "unknown field"), (["Semilla=1,2"], "given with --seeds"),
                 (["Mu=5,x"], "'x' is not an integer"), (["Mu=5.5"], "not an integer"),
                 (["Mu=5,5"], "value 5 given twice"), (["Mu"], "write FIELD=V1,V2"),
                 (["Mu=5", "Mu=6"], "field given twice")]
        for texts, message in table:
            with self.subTest(texts=texts):
                with self.assertRaisesRegex(grid.GridError, message):
                    grid.parse_settings(texts)

    def test_cross_product_first_setting_slowest(self):
        configs = grid.expand(grid.parse_settings(["Mu=5,10", "Landa=35,50,70"]))
        self.assertEqual([cid for cid, _ in configs], [
            "Mu-5_Landa-35", "Mu-5_Landa-50", "Mu-5_Landa-70",
            "Mu-10_Landa-35", "Mu-10_Landa-50", "Mu-10_Landa-70"])
        self.assertEqual(configs[4][1], [("Mu", 10), ("Landa", 50)])

    def test_no_setting_is_one_base_configuration(self):
        self.assertEqual(grid.expand([]), [("base", [])])
        self.assertEqual(grid.run_dir("base", 7), "runs/base/seed-7")


class OutputTest(unittest.TestCase):
    def test_completed_run(self):
        result = output.parse(case_file("example_configuration", "expected.out"))
        self.assertEqual(result.status, "ok")
        self.assertEqual((result.best, result.best_generation), ("1.207631e-25", "500"))
        self.assertEqual(len(result.progress), 26)
        self.assertEqual(result.progress[0], ("1", "3.820790e+01", "1"))
        self.assertEqual(result.progress[1], ("20", "8.403533e-02", "19"))
        self.assertEqual(result.progress[-1], ("500", "1.207631e-25", "500"))

    def test_run_of_no_generations(self):
        result = output.parse(case_file("ngen0", "expected.out"))
        self.assertEqual((result.status, result.best, result.best_generation, result.progress),
                         ("ok", "3.402824e+38", "0", []))

    def test_refusal_with_and_without_a_final_line_break(self):
        echo = case_file("rej_landa_lt_mu", "expected.prefix")
        message = "Parametro fuera de rango: Landa = 4 (debe ser al menos Mu = 5)"
        for ending in ("", "\n"):
            with self.subTest(ending=repr(ending)):
                result = output.parse(echo + message + ending)
                self.assertEqual((result.status, result.message), ("refused", message))

    def test_two_line_refusal_is_joined(self):
        echo = case_file("rej_landa_lt_mu", "expected.prefix")
        result = output.parse(echo + "Lectura detenida en la linea 4\nParametro fuera\n")
        self.assertEqual(result.message, "Lectura detenida en la linea 4 Parametro fuera")

    def test_run_stopped_by_the_program_keeps_its_message(self):
        full = case_file("example_configuration", "expected.out")
        started = full[:full.index(" Gen. Actual: 40.")]
        result = output.parse(started + "Ejecucion detenida: ciclo corto\n")
        self.assertEqual((result.status, result.message), (
            "failed", "output ends before the closing banner: Ejecucion detenida: ciclo corto"))

    def test_incomplete_outputs_fail(self):
        full = case_file("example_configuration", "expected.out")
        table = [(None, "no output"), ("", "empty output"),
                 (full[:len(full) // 2], "output ends before the closing banner"),
                 (full[:-3], "output ends before the closing banner")]
        for text, message in table:
            with self.subTest(message=message, length=None if text is None else len(text)):
                result = output.parse(text)
                self.assertEqual((result.status, result.message), ("failed", message))
                self.assertFalse(text is not None and output.is_complete(text))


class ConvergenceAxisTest(unittest.TestCase):
    def test_curves_are_placed_by_evaluations_or_generations(self):
        from sweeplib import plots
        progress = [("1", "5.0e+00", "1"), ("10", "1.0e-01", "9")]
        results = [({"config": "c"}, {"Landa": 30}, output.RunResult("ok", progress)),
                   ({"config": "c"}, {"Landa": 30}, output.RunResult("ok", progress[:1])),
                   ({"config": "d"}, {"Landa": 99}, output.RunResult("ok", progress))]
        # The run that stopped at its first line keeps its value afterwards.
        self.assertEqual(plots._curves(results, "c", "evaluations", ee_ml),
                         [(30, [5.0, 5.0]), (300, [0.1, 5.0])])
        self.assertEqual(plots._curves(results, "c", "generation", ee_ml),
                         [(1, [5.0, 5.0]), (10, [0.1, 5.0])])


class MedianNeverRisesTest(unittest.TestCase):
    def test_a_run_that_stops_keeps_its_last_value(self):
        """Three suite runs: one stops at 50 evaluations on reaching the
        target, two go on higher. Dropping the stopped run made the median
        jump from 1e-9 up to the others' values."""
        from sweeplib import cmaes_run, plots

        def run(lines, spent):
            result = output.RunResult("ok", [(str(e), "%g" % b, "1") for e, b in lines])
            result.spent = str(spent)
            return ({"config": "c"}, {}, result)
        results = [run([(1, 10.0), (50, 1e-9)], 50), run([(1, 20.0), (100, 5.0)], 1000),
                   run([(1, 30.0), (20, 1e-10), (500, 1e-11)], 1000)]
        curve = plots._curves(results, "c", "evaluations", cmaes_run)
        medians = [stats.summarise(values)["median"] for _, values in curve]
        self.assertEqual(medians, sorted(medians, reverse=True))
        self.assertEqual({len(values) for _, values in curve}, {3})
        self.assertEqual(curve[-1], (1000, [1e-9, 5.0, 1e-11]))


class FixedTargetTest(unittest.TestCase):
    # Three runs of 50 evaluations: (evaluations, best so far) at each improvement.
    RUNS = [targets.Run([(10, 5.0), (20, 0.5), (40, 0.01)], 50),
            targets.Run([(10, 2.0), (30, 0.2)], 50),
            targets.Run([(10, 8.0)], 50)]

    def test_success_rate_and_expected_running_time_by_hand(self):
        inf = float("inf")
        # target: (runs, successes, rate, ERT); ERT = (hits' evaluations + misses' budgets) / hits
        table = [(10.0, (3, 3, 1.0, (10 + 10 + 10) / 3)),
                 (1.0, (3, 2, 2 / 3, (20 + 30 + 50) / 2)),
                 (0.1, (3, 1, 1 / 3, (40 + 50 + 50) / 1)),
                 (0.01, (3, 1, 1 / 3, 140.0)),   # reached exactly: at or below counts
                 (0.001, (3, 0, 0.0, inf))]
        for target, expected in table:
            with self.subTest(target=target):
                self.assertEqual(targets.statistics(self.RUNS, target), expected)

    def test_ecdf_of_runtimes_over_targets(self):
        # pairs: 3 runs x 2 targets; reached at 10, 10, 10 (target 10), 20, 30 (target 1)
        self.assertEqual(targets.ecdf(self.RUNS, [10.0, 1.0]),
                         [(10, 3 / 6), (20, 4 / 6), (30, 5 / 6)])
        self.assertEqual(targets.ecdf([], [1.0]), [])

    def test_default_ladder_spans_the_data_in_decades(self):
        self.assertEqual(targets.default_targets(self.RUNS), [10.0, 1.0, 0.1, 0.01])
        self.assertEqual(targets.default_targets([]), [])

    def test_given_targets(self):
        self.assertEqual(targets.parse_targets("1e-8, 1,1e-4,1"), [1.0, 1e-4, 1e-8])
        for text in ("x", "1,inf", "nan", ""):
            with self.subTest(text=text):
                with self.assertRaises(targets.TargetError):
                    targets.parse_targets(text)


class SlurmArraysTest(unittest.TestCase):
    def test_runs_are_shared_out_within_the_array_size(self):
        # (runs, --per-task, MaxArraySize) -> (runs per task, [(first task, tasks)])
        table = [((6, None, 1001), (1, [(0, 6)])),
                 ((1100, None, 1001), (2, [(0, 550)])),
                 ((2003, None, 1001), (3, [(0, 668)])),
                 ((10, 3, 1001), (3, [(0, 4)])),
                 ((2500, 1, 1001), (1, [(0, 1001), (1001, 1001), (2002, 498)])),
                 ((5, None, 2), (3, [(0, 2)])),
                 ((1, None, 1), (1, [(0, 1)]))]
        for arguments, expected in table:
            with self.subTest(arguments=arguments):
                self.assertEqual(engines.plan_arrays(*arguments), expected)
                per_task, arrays = expected
                covered = sum(tasks for _, tasks in arrays) * per_task
                self.assertGreaterEqual(covered, arguments[0])
                self.assertLess(covered - arguments[0], per_task * len(arrays) + per_task)

    def test_durations_of_the_progress_line(self):
        table = [(0.4, "0 s"), (59.4, "59 s"), (61, "1 min 01 s"), (3599, "59 min 59 s"),
                 (3600 * 5 + 60 * 7 + 30, "5 h 07 min")]
        for seconds, text in table:
            with self.subTest(seconds=seconds):
                self.assertEqual(progress.duration(seconds), text)


class StatsTest(unittest.TestCase):
    def test_quartiles(self):
        table = [([4.0, 1.0, 3.0, 2.0], (2.5, 1.75, 3.25, 1.0, 4.0)),
                 ([5.0], (5.0, 5.0, 5.0, 5.0, 5.0)),
                 ([3.0, 1.0, 2.0], (2.0, 1.5, 2.5, 1.0, 3.0)),
                 ([1e-20, 1e-10], (5.0000000005e-11, 2.50000000075e-11, 7.50000000025e-11,
                                   1e-20, 1e-10))]
        for values, expected in table:
            with self.subTest(values=values):
                s = stats.summarise(values)
                got = (s["median"], s["q1"], s["q3"], s["best"], s["worst"])
                for a, b in zip(got, expected):
                    self.assertAlmostEqual(a, b, delta=abs(b) * 1e-12)
        self.assertIsNone(stats.summarise([]))


class ProgramAdapterTest(unittest.TestCase):
    def test_every_program_provides_the_whole_interface(self):
        programs = adapters.registry()
        self.assertEqual(sorted(programs), ["cmaes_run", "ee_ml"])
        for kind, module in programs.items():
            with self.subTest(kind=kind):
                self.assertEqual(adapters.missing_names(module), [])
                self.assertIsInstance(module, adapters.ProgramAdapter)

    def test_a_module_lacking_a_name_is_told_which(self):
        import types
        partial = types.ModuleType("partial")
        partial.__dict__.update({n: getattr(ee_ml, n) for n in dir(ee_ml)
                                 if n not in ("ioh_run", "BANNER")})
        self.assertEqual(adapters.missing_names(partial), ["BANNER", "ioh_run"])

    def test_the_kind_chooses_the_program_and_an_unknown_kind_is_refused(self):
        # (sweep.json's kind, the adapter's kind); sweeps of ee_ml carry none
        table = [(None, "ee_ml"), ("ee_ml", "ee_ml"), ("cmaes_run", "cmaes_run")]
        for kind, chosen in table:
            with self.subTest(kind=kind):
                manifest = {} if kind is None else {"kind": kind}
                self.assertEqual(adapters.of(manifest).KIND, chosen)
        with self.assertRaises(adapters.UnknownKind) as refused:
            adapters.of({"kind": "nevergrad"})
        self.assertIn("'nevergrad', which this sweep does not know (it knows cmaes_run, "
                      "ee_ml)", str(refused.exception))


if __name__ == "__main__":
    unittest.main(verbosity=2)
