#!/usr/bin/python3
"""The fixed-target view of a sweep: runtimes read from ee_ml's lines, the
default targets, targets.csv without runs, the IOHanalyzer export's rows,
and real sweeps: the page's example, the export read back as IOHanalyzer
would, and --cada K runtimes as bounds of the exact ones."""
import csv
import os
import subprocess
import sys
import unittest

import sweep_support as support
from sweep_support import read, sweep
from sweeplib import ee_ml, export, output, plots, target_table, targets

sys.path.insert(0, os.path.join(support.SOURCE_DIR, "tests", "support"))
from fenced_blocks import fenced_blocks  # noqa: E402

PAGE = os.path.join(support.SOURCE_DIR, "docs", "experiments.md")
INF = float("inf")


def page_blocks():
    """The bodies of docs/experiments.md's fenced blocks, in order."""
    return [body for _, body in fenced_blocks(read(PAGE), PAGE)]


def completed(progress, best, best_generation):
    """A completed run's result as output.parse gives it (texts)."""
    return output.RunResult("ok", progress=progress, best=best, best_generation=best_generation)


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


class RuntimesFromLinesTest(unittest.TestCase):
    def test_each_best_at_the_end_of_the_generation_that_found_it(self):
        values = {"Landa": 7, "n_gen_ee": 40}
        table = [
            # (progress lines, final best, its generation) -> trace
            ([("1", "9.0", "1"), ("20", "2.0", "17"), ("40", "2.0", "17")], "2.0", "17",
             [(7, 9.0), (119, 2.0)]),
            # the final report may hold a best found after the last line
            ([("1", "9.0", "1"), ("20", "3.0", "20")], "0.5", "33",
             [(7, 9.0), (140, 3.0), (231, 0.5)]),
            # no generation at all: ee_ml's starting sentinel is not a best
            ([], "3.402824e+38", "0", []),
        ]
        for progress, best, generation, trace in table:
            with self.subTest(progress=progress):
                self.assertEqual(ee_ml.run_trace(values, completed(progress, best,
                                                                          generation)), trace)

    def test_a_run_of_no_generation_fails_every_target(self):
        values = {"Landa": 7, "n_gen_ee": 0}
        run = {"config": "c"}
        runs = target_table.config_runs([(run, values, completed([], "3.402824e+38", "0"))], "c",
                                        ee_ml)
        self.assertEqual(targets.statistics(runs, 1e39), (1, 0, 0.0, INF))


class DefaultTargetsTest(unittest.TestCase):
    def test_ladders(self):
        table = [
            # (runs' traces) -> targets
            ([[(1, 100.0), (5, 0.001)]], [100.0, 10.0, 1.0, 0.1, 0.01, 0.001]),   # exact decades
            ([[(1, 101.0), (5, 0.0011)]], [1000.0, 100.0, 10.0, 1.0, 0.1, 0.01, 0.001]),
            ([[(1, 3.0), (5, 0.02), (9, 0.0)], [(1, 5.0), (9, 0.0)]],           # all ended at zero
             [10.0, 1.0, 0.1, 0.01]),
            ([[(1, 1e30), (5, 1e-30)]], [float("1e%d" % k) for k in range(30, -11, -1)]),  # 41 at most
            ([[(1, 0.0)]], []),
        ]
        for traces, ladder in table:
            with self.subTest(traces=traces):
                runs = [targets.Run(trace, 10) for trace in traces]
                self.assertEqual(targets.default_targets(runs), ladder)

    def test_targets_written_as_short_as_they_read_back(self):
        for value, text in ((1.0, "1"), (1e-5, "1e-05"), (0.5, "0.5"), (0.123456789, "0.123456789"),
                            (1e-300, "1e-300"), (0.0, "0")):
            with self.subTest(value=value):
                self.assertEqual(targets.format_target(value), text)
                self.assertEqual(float(text), value)


class TargetsWithoutRunsTest(unittest.TestCase):
    def test_a_config_without_completed_runs_has_empty_figures(self):
        manifest = {"configs": [{"id": "Mu-5", "values": {"Mu": 5}},
                                {"id": "Mu-9", "values": {"Mu": 9}}]}
        values = {"Landa": 10, "n_gen_ee": 3}
        results = [({"config": "Mu-5"}, values, completed([("1", "4.0", "1")], "0.5", "3")),
                   ({"config": "Mu-9"}, values, output.RunResult("refused", message="no"))]
        self.assertEqual(list(target_table.rows(manifest, results, ["Mu"], [], [1.0, 0.1])),
                         [["Mu-5", 5, "1", 1, 1, "1.0000", "3.000000e+01"],
                          ["Mu-5", 5, "0.1", 1, 0, "0.0000", "inf"],
                          ["Mu-9", 9, "1", 0, 0, "", ""],
                          ["Mu-9", 9, "0.1", 0, 0, "", ""]])
        self.assertEqual(targets.statistics([], 1.0), (0, 0, None, None))


class TaggedSweepTest(unittest.TestCase):
    """With --tag, targets.csv's rows and the export's algorithm name it."""
    MANIFEST = {"tag": "exp1", "grid": [{"field": "Mu", "values": [5]}],
                "configs": [{"id": "Mu-5", "values": {"Mu": 5}}]}
    VALUES = {"Mu": 5, "Landa": 10, "n_gen_ee": 6, "n_x": 3}
    RESULTS = [({"config": "Mu-5", "seed": 4}, VALUES,
                completed([("1", "4.000000e+00", "1"), ("5", "2.500000e-01", "4")],
                          "2.500000e-01", "4"))]

    def test_targets_csv(self):
        work = support.work_dir("fixed target tag")
        chosen = target_table.write(work, self.MANIFEST, self.RESULTS, [1.0, 0.01])
        self.assertEqual(chosen, [1.0, 0.01])
        self.assertEqual(read(os.path.join(work, "targets.csv")),
                         "tag,config,Mu,target,runs,successes,success_rate,ert_evaluations\n"
                         "exp1,Mu-5,5,1,1,1,1.0000,4.000000e+01\n"
                         "exp1,Mu-5,5,0.01,1,0,0.0000,inf\n")

    def test_export_rows(self):
        self.assertEqual(list(export.ioh_rows(self.MANIFEST, self.RESULTS)),
                         [[10, "4.000000e+00", "sphere", "exp1 ee_ml Mu-5", 3, 4],
                          [40, "2.500000e-01", "sphere", "exp1 ee_ml Mu-5", 3, 4],
                          [60, "2.500000e-01", "sphere", "exp1 ee_ml Mu-5", 3, 4]])


class ExportRowsTest(unittest.TestCase):
    def test_improvements_then_the_whole_budget(self):
        table = [
            ([(10, 5.0), (20, 5.0), (30, 1.0)], 50, [(10, 5.0), (30, 1.0), (50, 1.0)]),
            ([(10, 5.0), (50, 1.0)], 50, [(10, 5.0), (50, 1.0)]),   # last improvement at the end
            ([], 0, []),
        ]
        for trace, budget, rows in table:
            with self.subTest(trace=trace):
                self.assertEqual(export.run_rows(trace, budget), rows)


class EcdfCurveTest(unittest.TestCase):
    def test_the_curve_drawn_steps_from_one_evaluation_to_the_largest_budget(self):
        runs = [targets.Run([(10, 5.0), (20, 0.5)], 40), targets.Run([(10, 2.0)], 60)]
        manifest = {"configs": [{"id": "base", "values": {}}]}
        fig = plots.draw_ecdf(manifest, lambda config_id: runs, [], [3.0, 1.0])
        (line,) = [line for line in fig.axes[0].get_lines()
                   if not line.get_label().startswith("_")]
        # 4 pairs: run 1 reaches 3 and 1 at 20, run 2 reaches 3 at 10 and never 1
        self.assertEqual(list(line.get_xdata()), [1, 10, 20, 60])
        self.assertEqual(list(line.get_ydata()), [0.0, 1 / 4, 3 / 4, 3 / 4])
        plots.plt.close(fig)


def ioh_runtimes(path):
    """(algorithm, run) -> (rows, budget) of an export, read as IOHanalyzer
    reads it: the rows of each run, its last evaluations as its budget."""
    runs = {}
    for row in read_csv(path):
        runs.setdefault((row["algorithm"], row["run"]), []).append(
            (int(row["evaluations"]), float(row["best-so-far"])))
    return {key: (rows, rows[-1][0]) for key, rows in runs.items()}


def first_reaching(rows, target):
    return next((e for e, best in rows if best <= target), None)


class RealSweepTest(unittest.TestCase):
    def test_the_page_s_example_prints_what_the_page_shows(self):
        blocks = page_blocks()
        (k,) = [k for k, b in enumerate(blocks)
                if b.startswith("./scripts/sweep run examples/entrada.dat --seeds 1-5")]
        work = support.work_dir("fixed target page")
        for name in ("examples", "scripts"):   # the commands run from the top of a clone
            os.symlink(os.path.join(support.SOURCE_DIR, name), os.path.join(work, name))
        env = dict(os.environ, EE_ML=os.path.abspath(support.program()))
        done = subprocess.run(["sh", "-e", "-c", blocks[k]], cwd=work, env=env,
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, blocks[k + 1])
        self.assertTrue(os.path.getsize(os.path.join(work, "sweeps", "ft", "ecdf.png")) > 0)

    def test_the_export_read_back_gives_the_table_and_coarse_lines_bound_the_runtimes(self):
        work = support.work_dir("fixed target export")
        chosen = [10.0, 1e-3, 1e-12, 1e-21]
        found = {}
        for cada in ("1", "10"):
            out = os.path.join(work, "cada-" + cada)
            done = sweep("run", support.write_base(work), "--seeds", "1-3", "--set", "Landa=40,70",
                         "--cada", cada, "--targets", ",".join(map(str, chosen)), "--out", out)
            self.assertEqual(done.returncode, 0, done.stderr)
            exported = sweep("export", out, "--ioh-csv", os.path.join(out, "ioh"))
            self.assertEqual(exported.returncode, 0, exported.stderr)
            runs = ioh_runtimes(os.path.join(out, "ioh", export.IOH_FILE))
            found[cada] = runs
            # IOHanalyzer's ERT and success rate from the export are targets.csv's
            for row in read_csv(os.path.join(out, "targets.csv")):
                mine = [v for (algorithm, _), v in runs.items()
                        if algorithm == "ee_ml " + row["config"]]
                times = [first_reaching(rows, float(row["target"])) for rows, _ in mine]
                hits = [t for t in times if t is not None]
                spent = sum(hits) + sum(b for (_, b), t in zip(mine, times) if t is None)
                with self.subTest(cada=cada, config=row["config"], target=row["target"]):
                    self.assertEqual(int(row["runs"]), 3)
                    self.assertEqual(int(row["successes"]), len(hits))
                    self.assertEqual(row["ert_evaluations"],
                                     "%.6e" % (spent / len(hits)) if hits else "inf")
            self.assertEqual({b for _, b in runs.values()}, {200 * 40, 200 * 70})
        reached = 0
        for key, (rows, _) in found["1"].items():
            for target in chosen:
                exact, coarse = first_reaching(rows, target), first_reaching(found["10"][key][0],
                                                                             target)
                with self.subTest(run=key, target=target):
                    self.assertEqual(exact is None, coarse is None)   # the final best tells
                    if exact is not None:
                        self.assertLessEqual(exact, coarse)
                        reached += 1
        self.assertGreater(reached, 6)


if __name__ == "__main__":
    unittest.main(verbosity=2)
