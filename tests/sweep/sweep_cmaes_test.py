#!/usr/bin/python3
"""sweep run-cmaes through GNU parallel: tables holding every configuration
field and the evaluations, equal to cmaes_run run by hand; resuming and
growing by seeds; targets.csv and the export against the runs' own lines;
the peers' columns; refusals before anything is written; the page's
example."""
import csv
import io
import os
import subprocess
import unittest

import sweep_support as support
from sweep_support import read
from sweep_targets_test import page_blocks
from sweeplib import cmaes_run, suite_output

BUILD = os.environ.get("SUITE_BUILD") or os.path.join(support.SOURCE_DIR, "build")
PROGRAMS = os.path.join(BUILD, "suite_runs")
# Two functions, dimensions 2 and 5, two instances, two seeds, a small budget.
GRID = ["--function", "sphere,rastrigin", "--dims", "2,5", "--instances", "1,2",
        "--budget", "150*dim"]
CONFIGS = [(f, d, i) for f in ("sphere", "rastrigin") for d in (2, 5) for i in (1, 2)]


def run_cmaes(out, *args):
    command = ["/usr/bin/python3", support.SWEEP, "run-cmaes", "--build", BUILD, "--out", out]
    return subprocess.run(command + list(args), capture_output=True, text=True)


def sweep_command(*args):
    return subprocess.run(["/usr/bin/python3", support.SWEEP] + list(args), capture_output=True,
                          text=True)


def direct(algorithm, function, dim, instance, seed, budget):
    """The program's output, run by hand."""
    program = {"project": [os.path.join(PROGRAMS, "cmaes_run")],
               "pagmo": [os.path.join(PROGRAMS, "pagmo_run")],
               "deap": ["/usr/bin/python3", os.path.join(PROGRAMS, "deap_run.py")]}[algorithm]
    done = subprocess.run(program + ["--function", function, "--dim", str(dim), "--instance",
                                     str(instance), "--seed", str(seed), "--budget", str(budget)],
                          capture_output=True, text=True, check=True)
    return done.stdout


def lines_of(text):
    """(progress [(evaluations, best, search)], [best, its evaluation,
    spent, searches]) read from the words of the output."""
    progress, final = [], None
    for line in text.splitlines():
        if line.startswith(" Evaluaciones:"):   # Evaluaciones: E. Mejor Individuo: B. Busqueda: S
            parts = line.split()
            progress.append((parts[1].rstrip("."), parts[4].rstrip("."), parts[6]))
        if line.startswith("Fitness: "):          # Fitness: F. Evaluacion Mejor: E
            parts = line.split()
            final = [parts[1].rstrip("."), parts[4]]
        if line.startswith("Evaluaciones: "):     # Evaluaciones: N. Busquedas: K
            parts = line.split()
            final += [parts[1].rstrip("."), parts[3]]
    return progress, final


def read_csv(path):
    with open(path) as f:
        return list(csv.reader(f))


def rows(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def expected_tables(algorithms, seeds, version):
    """final.csv and progress.csv built from the programs run by hand."""
    final = io.StringIO()
    progress = io.StringIO()
    fields = ["algorithm", "function", "dim", "instance", "budget", "sigma", "box"]
    f_out = csv.writer(final, lineterminator="\n")
    p_out = csv.writer(progress, lineterminator="\n")
    f_out.writerow(["config"] + fields + ["seed", "seed_used", "status", "best_fitness",
                                          "best_evaluation", "evaluations", "searches",
                                          "message", "warnings", "program",
                                          "program_version"])
    p_out.writerow(["config"] + fields + ["seed", "evaluations", "best_fitness", "search"])
    names = {"project": "cmaes_run", "pagmo": "pagmo_run", "deap": "deap_run.py"}
    for algorithm in algorithms:
        for function, dim, instance in CONFIGS:
            config = "%s_%s_d%d_i%d" % (algorithm, function, dim, instance)
            values = [algorithm, function, dim, instance, 150 * dim, 2, "-5,5"]
            for seed in seeds:
                progress_lines, final_line = lines_of(
                    direct(algorithm, function, dim, instance, seed, 150 * dim))
                f_out.writerow([config] + values + [seed, seed, "ok"] + final_line
                               + ["", "", names[algorithm], version[algorithm]])
                for line in progress_lines:
                    p_out.writerow([config] + values + [seed] + list(line))
    return final.getvalue(), progress.getvalue()


def versions(out):
    with open(os.path.join(out, "final.csv")) as f:
        return {r["algorithm"]: r["program_version"] for r in csv.DictReader(f)}


# A completed run's output: improvements at evaluations 1, 5 and 40.
RUN = """Algoritmo = cmaes_ls
Semilla = 1

Programa en ejecucion ...


 Evaluaciones: 1. Mejor Individuo: 1.500000e+02. Busqueda: 1
 Evaluaciones: 5. Mejor Individuo: 9.000000e+00. Busqueda: 1
 Evaluaciones: 40. Mejor Individuo: 2.000000e-03. Busqueda: 2

Mejor Individuo:
 (1.000000e+00, 2.000000e+00)

Fitness: 2.000000e-03. Evaluacion Mejor: 40
Evaluaciones: 60. Busquedas: 3


*****  FIN DEL PROGRAMA CMA-ES *******
"""


class SuiteOutputTest(unittest.TestCase):
    def test_completed_and_unfinished_outputs(self):
        result = suite_output.parse(RUN)
        self.assertEqual((result.status, result.best, result.best_generation, result.spent,
                          result.searches), ("ok", "2.000000e-03", "40", "60", "3"))
        self.assertEqual(result.progress, [("1", "1.500000e+02", "1"), ("5", "9.000000e+00", "1"),
                                           ("40", "2.000000e-03", "2")])
        self.assertEqual(cmaes_run.run_budget({}, result), 60)
        # (output, why it failed)
        cases = [(None, "no output"), ("", "empty output"),
                 (RUN[:RUN.index("Fitness")], "output ends before the closing banner"),
                 (RUN.replace("Evaluaciones: 60", "Evaluaciones: sesenta"),
                  "closing banner without a final report")]
        for text, message in cases:
            with self.subTest(message=message):
                failed = suite_output.parse(text)
                self.assertEqual((failed.status, failed.message), ("failed", message))


class ParallelSuiteSweepTest(unittest.TestCase):
    def test_tables_equal_the_programs_run_by_hand(self):
        out = os.path.join(support.work_dir("cmaes_tables"), "sweep")
        done = run_cmaes(out, *GRID, "--seeds", "1,2")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("16 runs, 0 finished before, 16 to run", done.stdout)
        # The command of each run is the program's own, byte for byte.
        self.assertEqual(read(os.path.join(out, "runs", "project_rastrigin_d5_i2", "seed-2",
                                           "output.txt")),
                         direct("project", "rastrigin", 5, 2, 2, 750))
        final, progress = expected_tables(["project"], [1, 2], versions(out))
        self.assertEqual(read(os.path.join(out, "final.csv")), final)
        self.assertEqual(read(os.path.join(out, "progress.csv")), progress)
        times = rows(os.path.join(out, "times.csv"))
        self.assertEqual(len(times), 16)
        self.assertTrue(all(float(r["user_seconds"]) >= 0 and r["host"] for r in times))
        for name in ("ecdf.png", "convergence.png", "final.png"):
            self.assertGreater(os.path.getsize(os.path.join(out, name)), 1000)

    def test_targets_and_export_against_the_runs_lines(self):
        out = os.path.join(support.work_dir("cmaes_targets"), "sweep")
        # 1e-9 is below the runs' stop at 1e-8: allowed, and marked.
        done = run_cmaes(out, *GRID, "--seeds", "1,2", "--targets", "10,1,1e-8,1e-9", "--tag", "t",
                         "--allow-below-stop")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        table = rows(os.path.join(out, "targets.csv"))
        self.assertEqual(len(table), len(CONFIGS) * 4)
        for function, dim, instance in CONFIGS:
            runs = [lines_of(direct("project", function, dim, instance, s, 150 * dim))
                    for s in (1, 2)]
            for target in (10.0, 1.0, 1e-8, 1e-9):
                hits = [next((int(e) for e, b, _ in p if float(b) <= target), None)
                        for p, _ in runs]
                spent = sum(h if h is not None else int(f[2]) for h, (_, f) in zip(hits, runs))
                successes = sum(h is not None for h in hits)
                (row,) = [r for r in table if (r["function"], r["dim"], r["instance"])
                          == (function, str(dim), str(instance))
                          and float(r["target"]) == target]
                self.assertEqual(row["tag"], "t")
                self.assertEqual(row["below_stop"], "yes" if target < 1e-8 else "")
                self.assertEqual((row["runs"], row["successes"]), ("2", str(successes)))
                self.assertEqual(row["ert_evaluations"],
                                 "%.6e" % (spent / successes) if successes else "inf")
        ioh = os.path.join(out, "ioh")
        done = sweep_command("export", out, "--ioh-csv", ioh)
        self.assertEqual(done.returncode, 0, done.stderr)
        exported = read_csv(os.path.join(ioh, "runs.csv"))
        self.assertEqual(exported[0], ["evaluations", "best-so-far", "function", "algorithm",
                                       "dimension", "run"])
        # Every improvement, then the evaluations the run spent: fewer than
        # the budget where it met 1e-8 first (sphere). A run is named by its
        # instance and seed.
        for function, dim, instance, seed, run in [("sphere", 2, 1, 1, "i1-s1"),
                                                   ("rastrigin", 5, 2, 2, "i2-s2")]:
            progress, final = lines_of(direct("project", function, dim, instance, seed,
                                              150 * dim))
            mine = [r[:2] for r in exported if r[2:] == [function, "t project", str(dim), run]]
            expected = [[e, "%.6e" % float(b)] for e, b, _ in progress]
            if int(final[2]) > int(progress[-1][0]):
                expected.append([final[2], expected[-1][1]])
            self.assertEqual(mine, expected)

    def test_an_unknown_x_axis_is_refused_by_report(self):
        out = os.path.join(support.work_dir("cmaes_x"), "sweep")
        done = run_cmaes(out, "--function", "sphere", "--dims", "2", "--instances", "1",
                         "--seeds", "1", "--budget", "50")
        self.assertEqual(done.returncode, 0, done.stderr)
        done = sweep_command("report", out, "--x", "generation")
        self.assertEqual(done.returncode, 2)
        self.assertIn("--x generation: the runs of cmaes_run count evaluations only",
                      done.stderr)


class SuiteResumeAndGrowthTest(unittest.TestCase):
    def test_resume_reuses_finished_runs_and_growth_runs_only_the_new_ones(self):
        out = os.path.join(support.work_dir("cmaes_grow"), "sweep")
        first = run_cmaes(out, *GRID, "--seeds", "1,2")
        self.assertEqual(first.returncode, 0, first.stderr)
        outputs = {(c, s): os.path.join(out, "runs", c, "seed-%d" % s, "output.txt")
                   for c in ("project_sphere_d2_i1", "project_rastrigin_d5_i2") for s in (1, 2)}
        stamps = {k: os.stat(p).st_mtime_ns for k, p in outputs.items()}
        final = read(os.path.join(out, "final.csv"))
        # A run cut short is run again; the others are kept.
        cut = outputs[("project_rastrigin_d5_i2", 2)]
        with open(cut, "r+") as f:
            f.truncate(200)
        again = run_cmaes(out, *GRID, "--seeds", "1,2")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("16 runs, 15 finished before, 1 to run", again.stdout)
        self.assertEqual(read(os.path.join(out, "final.csv")), final)
        grown = run_cmaes(out, *GRID, "--seeds", "1-3")
        self.assertEqual(grown.returncode, 0, grown.stderr)
        self.assertIn("grows: 16 runs before, 24 now", grown.stdout)
        self.assertIn("24 runs, 16 finished before, 8 to run", grown.stdout)
        for key, path in outputs.items():
            if path != cut:
                self.assertEqual(os.stat(path).st_mtime_ns, stamps[key])
        table = rows(os.path.join(out, "final.csv"))
        self.assertEqual(sorted({r["seed"] for r in table}), ["1", "2", "3"])
        self.assertEqual([r for r in table if r["seed"] != "3"], list(csv.DictReader(
            io.StringIO(final))))
        # Anything but seeds and values differs: refused.
        other = run_cmaes(out, *GRID[:-1], "70*dim", "--seeds", "1-3")
        self.assertEqual(other.returncode, 2)
        self.assertIn("holds another sweep (its base differs)", other.stderr)


class SuitePeersTest(unittest.TestCase):
    def test_the_peers_columns(self):
        if not os.path.exists(os.path.join(PROGRAMS, "pagmo_run")):
            self.skipTest("pagmo_run is not built (libpagmo-dev missing, or a sanitizer build)")
        if subprocess.run(["/usr/bin/python3", "-c", "import deap"]).returncode != 0:
            self.skipTest("DEAP is not installed (python3-deap)")
        out = os.path.join(support.work_dir("cmaes_peers"), "sweep")
        done = run_cmaes(out, *GRID, "--seeds", "1", "--algorithm", "project,pagmo,deap")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        version = versions(out)
        self.assertRegex(version["pagmo"], r"; pagmo2 \S+$")
        self.assertRegex(version["deap"], r"; DEAP \S+$")
        final, progress = expected_tables(["project", "pagmo", "deap"], [1], version)
        self.assertEqual(read(os.path.join(out, "final.csv")), final)
        self.assertEqual(read(os.path.join(out, "progress.csv")), progress)
        ioh = os.path.join(out, "ioh")
        self.assertEqual(sweep_command("export", out, "--ioh-csv", ioh).returncode, 0)
        exported = read_csv(os.path.join(ioh, "runs.csv"))
        self.assertEqual({r[3] for r in exported[1:]}, {"project", "pagmo", "deap"})


class SuiteRefusalsTest(unittest.TestCase):
    def test_refused_before_anything_is_written(self):
        work = support.work_dir("cmaes_refusals")
        lone = os.path.join(work, "build-without-peers")   # a build without pagmo_run
        os.makedirs(os.path.join(lone, "suite_runs"))
        os.symlink(os.path.join(PROGRAMS, "cmaes_run"), os.path.join(lone, "suite_runs",
                                                                     "cmaes_run"))
        base = ["--function", "sphere", "--dims", "2", "--instances", "1", "--seeds", "1"]
        # (what is changed, its message)
        cases = [
            (["--algorithm", "project,pagmo", "--build", lone],
             "pagmo_run is not built; it needs pagmo2 (Debian package libpagmo-dev)"),
            (["--algorithm", "project,cma"], "--algorithm: unknown 'cma' (one of project, "
                                             "project-ipop, project-bipop, pagmo, deap, cmaes, "
                                             "cmaes-ipop, cmaes-bipop)"),
            (["--function", "sphere,spere"], "--function: unknown 'spere'"),
            (["--dims", "1,2"], "--dims: 1 is below 2"),
            (["--seeds", "4294967296"], "--seeds: 4294967296 is outside 0 to 4294967295"),
            (["--budget", "dim**2"], "--budget dim**2: only integers, dim, + - * // and "
                                     "parentheses"),
            (["--budget", "0*dim"], "--budget 0*dim is 0 at dim 2: it must be 1 to 2147483647"),
            (["--box", "5,-5"], "--box takes lo,hi with lo < hi, or none"),
            (["--sigma", "-1"], "--sigma takes a positive number"),
        ]
        for changed, message in cases:
            with self.subTest(changed=changed):
                out = os.path.join(work, "sweep")
                args = list(base)
                for i in range(0, len(changed), 2):
                    if changed[i] in args:
                        args[args.index(changed[i]) + 1] = changed[i + 1]
                    else:
                        args += changed[i:i + 2]
                command = ["/usr/bin/python3", support.SWEEP, "run-cmaes", "--out", out] + args
                if "--build" not in args:
                    command += ["--build", BUILD]
                done = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1)
                self.assertFalse(os.path.exists(out))


class SuitePageExampleTest(unittest.TestCase):
    """The example of docs/experiments.md (page_blocks reads that page)."""

    def test_the_page_s_example_prints_what_the_page_shows(self):
        if not os.path.exists(os.path.join(PROGRAMS, "pagmo_run")):
            self.skipTest("pagmo_run is not built (libpagmo-dev missing, or a sanitizer build)")
        blocks = page_blocks()
        (k,) = [k for k, b in enumerate(blocks) if b.startswith("./scripts/sweep run-cmaes ")]
        work = support.work_dir("cmaes page")
        os.symlink(os.path.join(support.SOURCE_DIR, "scripts"), os.path.join(work, "scripts"))
        done = subprocess.run(["sh", "-e", "-c", blocks[k]], cwd=work, capture_output=True,
                              text=True, env=dict(os.environ, SUITE_BUILD=BUILD))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, blocks[k + 1])
        self.assertGreater(os.path.getsize(os.path.join(work, "sweeps", "suite", "ecdf.png")),
                           1000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
