#!/usr/bin/python3
"""Real sweeps through GNU parallel: tables equal to direct runs, a refused
configuration, resuming, the pictures, the Slurm script, wrong usage."""
import csv
import datetime
import json
import os
import re
import shutil
import struct
import subprocess
import unittest

import sweep_support as support
from sweep_support import read, sweep

# (config, Landa, seed, final best fitness, its generation)
FINAL_RESULTS = [
    ("Landa-40", 40, 1, "1.377765e-13", 198), ("Landa-40", 40, 2, "1.270266e-13", 199),
    ("Landa-40", 40, 3, "5.699738e-13", 199), ("Landa-70", 70, 1, "3.495102e-22", 199),
    ("Landa-70", 70, 2, "1.102862e-23", 200), ("Landa-70", 70, 3, "5.189254e-22", 192)]


def final_csv():
    """final.csv of the grid: every field of each configuration in each row,
    and 200 generations of Landa evaluations each."""
    return support.FINAL_HEADER + "\n" + "".join(
        support.final_row(config, seed, "ok", best, generation, 200 * landa, Landa=landa)
        for config, landa, seed, best, generation in FINAL_RESULTS)

SUMMARY_CSV = """\
config,Landa,runs,ok,median,q1,q3,best,worst
Landa-40,40,3,3,1.377765e-13,1.324016e-13,3.538752e-13,1.270266e-13,5.699738e-13
Landa-70,70,3,3,3.495102e-22,1.802694e-22,4.342178e-22,1.102862e-23,5.189254e-22
"""
GRID = ["--seeds", "1-3", "--set", "Landa=40,70", "--cada", "10"]
RUNS = [("Landa-40", 40, s) for s in (1, 2, 3)] + [("Landa-70", 70, s) for s in (1, 2, 3)]


def run_grid(name, *extra):
    work = support.work_dir(name)
    out = os.path.join(work, "sweep")
    done = sweep("run", support.write_base(work), *GRID, "--out", out, *extra)
    return work, out, done


def expected_tables(work):
    """progress.csv and final.csv built from ee_ml run by hand."""
    progress = ["config,Landa,seed,generation,evaluations,best_fitness,best_generation"]
    final = [support.FINAL_HEADER]
    for config, landa, seed in RUNS:
        text = support.direct_run(os.path.join(work, "direct", config, str(seed)),
                                  {"Landa": landa}, seed, cada=10)
        for line in text.splitlines():
            words = line.split()
            if line.startswith(" Gen. Actual: "):   # Gen. Actual: G. Mejor Individuo: F. Gen. Mejor: B
                generation = words[2].rstrip(".")
                progress.append("%s,%d,%d,%s,%d,%s,%s" % (
                    config, landa, seed, generation, int(generation) * landa,
                    words[5].rstrip("."), words[8]))
            if line.startswith("Fitness: "):          # Fitness: F. Gen. Mejor: B
                final.append(support.final_row(config, seed, "ok", words[1].rstrip("."),
                                               words[4], 200 * landa, Landa=landa).rstrip("\n"))
    return "\n".join(progress) + "\n", "\n".join(final) + "\n"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def png_colours(path):
    import matplotlib.image
    import numpy
    pixels = matplotlib.image.imread(path)[:, :, :3]
    rgb = (pixels * 255).round().astype(int).reshape(-1, 3)
    colours = {tuple(int(c) for c in p) for p in numpy.unique(rgb, axis=0)}
    non_white = float((rgb != 255).any(axis=1).mean())
    return colours, non_white


class ParallelSweepTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work, cls.out, cls.done = run_grid("parallel")
        cls.direct_progress, cls.direct_final = expected_tables(cls.work)

    def test_sweep_succeeds_and_prints_the_summary(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        self.assertIn("6 runs, 0 finished before, 6 to run\n", self.done.stdout)
        self.assertIn("Landa-70     70     3   3  3.495102e-22  1.802694e-22  4.342178e-22"
                      "  1.102862e-23  5.189254e-22\n", self.done.stdout)

    def test_tables_hold_the_literal_results(self):
        self.assertEqual(read(os.path.join(self.out, "final.csv")), final_csv())
        self.assertEqual(read(os.path.join(self.out, "summary.csv")), SUMMARY_CSV)

    def test_tables_equal_direct_runs_of_the_program(self):
        progress, final = self.direct_progress, self.direct_final
        self.assertEqual(progress.count("\n"), 1 + 6 * 21)   # generation 1, then 10 to 200
        self.assertEqual(read(os.path.join(self.out, "progress.csv")), progress)
        self.assertEqual(read(os.path.join(self.out, "final.csv")), final)

    def test_each_run_has_its_own_directory_file_and_output(self):
        for config, _, seed in RUNS:
            run = os.path.join(self.out, "runs", config, "seed-%d" % seed)
            direct = os.path.join(self.work, "direct", config, str(seed))
            with self.subTest(run=run):
                self.assertEqual(read(os.path.join(run, "entrada.dat")),
                                 read(os.path.join(direct, "entrada.dat")))
                self.assertTrue(read(os.path.join(run, "output.txt")).endswith(
                    "*****  FIN DEL PROGRAMA EE *******\n\n"))
        times = read(os.path.join(self.out, "times.csv")).splitlines()
        self.assertEqual(times[0], "config,seed,wall_seconds,user_seconds,system_seconds,host,start")
        rows = [t.split(",") for t in times[1:]]
        self.assertEqual(["%s,%s" % (r[0], r[1]) for r in rows],
                         ["%s,%d" % (c, s) for c, _, s in RUNS])
        for row in rows:
            wall, user, system = (float(v) for v in row[2:5])
            self.assertTrue(wall >= 0 and user >= 0 and system >= 0, row)
            self.assertLess(user, wall + 1.0, row)   # one process, one core
            self.assertEqual(row[5], os.uname().nodename)
            started = datetime.datetime.strptime(row[6], "%Y-%m-%dT%H:%M:%SZ")
            self.assertLess(abs((datetime.datetime.utcnow() - started).total_seconds()), 3600)

    def test_manifest_records_the_experiment(self):
        with open(os.path.join(self.out, "sweep.json")) as f:
            manifest = json.load(f)
        self.assertEqual(manifest["base_file"], os.path.join(self.work, "base.dat"))
        self.assertEqual(manifest["base"]["Landa"], 40)
        self.assertEqual(manifest["grid"], [{"field": "Landa", "values": [40, 70]}])
        self.assertEqual((manifest["seeds"], manifest["cada"]), ([1, 2, 3], 10))
        self.assertEqual(manifest["program"], os.path.abspath(support.program()))
        # The version the build wrote beside the program (no git needed).
        self.assertEqual(manifest["program_version"] + "\n", read(support.program() + ".version"))
        self.assertIn("--set Landa=40,70 --cada 10 --out ", manifest["command"])
        self.assertEqual([r["dir"] for r in manifest["runs"]][:2],
                         ["runs/Landa-40/seed-1", "runs/Landa-40/seed-2"])

    def test_pictures_are_drawn(self):
        blue, orange = (31, 119, 180), (255, 127, 14)   # the first two line colours
        for name in ("convergence.png", "final.png"):
            path = os.path.join(self.out, name)
            with self.subTest(name=name):
                self.assertEqual(png_size(path), (800, 500))
                self.assertGreater(os.path.getsize(path), 10000)
                colours, non_white = png_colours(path)
                self.assertGreater(len(colours), 50)
                self.assertGreater(non_white, 0.03)
        colours, _ = png_colours(os.path.join(self.out, "convergence.png"))
        self.assertIn(blue, colours)
        self.assertIn(orange, colours)

    def test_report_alone_writes_the_same_tables(self):
        before = read(os.path.join(self.out, "progress.csv"))
        os.remove(os.path.join(self.out, "progress.csv"))
        done = sweep("report", self.out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(os.path.join(self.out, "progress.csv")), before)


class RefusedConfigurationTest(unittest.TestCase):
    def test_refused_configuration_is_recorded_and_the_rest_runs(self):
        work = support.work_dir("refused")
        out = os.path.join(work, "sweep")
        done = sweep("run", support.write_base(work), "--seeds", "1-2", "--set", "Mu=50,10",
                     "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        message = "Parametro fuera de rango: Landa = 40 (debe ser al menos Mu = 50)"
        self.assertIn("Mu-50: refused (%s)\n" % message, done.stdout)
        self.assertEqual(read(os.path.join(out, "final.csv")), (
            support.FINAL_HEADER + "\n"
            + support.final_row("Mu-50", 1, "refused", message=message, Mu=50)
            + support.final_row("Mu-50", 2, "refused", message=message, Mu=50)
            + support.final_row("Mu-10", 1, "ok", "1.377765e-13", 198, 8000, Mu=10)
            + support.final_row("Mu-10", 2, "ok", "1.270266e-13", 199, 8000, Mu=10)))
        self.assertEqual(read(os.path.join(out, "summary.csv")).splitlines()[1],
                         "Mu-50,50,2,0,,,,,")
        progress = read(os.path.join(out, "progress.csv")).splitlines()
        self.assertEqual(len(progress), 1 + 2 * 11)
        self.assertTrue(all(row.startswith("Mu-10,10,") for row in progress[1:]))


class ResumeTest(unittest.TestCase):
    def test_only_missing_and_incomplete_runs_are_run_again(self):
        work, out, done = run_grid("resume")
        self.assertEqual(done.returncode, 0, done.stderr)
        outputs = {(c, s): os.path.join(out, "runs", c, "seed-%d" % s, "output.txt")
                   for c, _, s in RUNS}
        original = {key: read(path) for key, path in outputs.items()}
        tables = {n: read(os.path.join(out, n)) for n in ("progress.csv", "final.csv")}
        os.remove(outputs[("Landa-40", 2)])
        with open(outputs[("Landa-70", 3)], "r+") as f:
            f.truncate(len(original[("Landa-70", 3)]) // 2)
        for path in outputs.values():
            if os.path.exists(path):
                os.utime(path, (1000000000, 1000000000))

        again = sweep("run", os.path.join(work, "base.dat"), *GRID, "--out", out)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("6 runs, 4 finished before, 2 to run\n", again.stdout)
        joblog = read(os.path.join(out, "joblog.txt")).splitlines()
        self.assertEqual((joblog[0].split("\t")[0], len(joblog)), ("Seq", 1 + 6 + 2))
        self.assertEqual(sorted(line.rsplit(" ", 1)[-1] for line in joblog[7:]),
                         ["runs/Landa-40/seed-2", "runs/Landa-70/seed-3"])
        self.assertEqual(read(os.path.join(out, "pending.txt")), "")   # nothing left to do
        for key, path in outputs.items():
            with self.subTest(run=key):
                self.assertEqual(read(path), original[key])
                rerun = key in (("Landa-40", 2), ("Landa-70", 3))
                self.assertEqual(os.stat(path).st_mtime == 1000000000, not rerun)
        for name, text in tables.items():
            self.assertEqual(read(os.path.join(out, name)), text)

        idle = sweep("run", os.path.join(work, "base.dat"), *GRID, "--out", out)
        self.assertIn("6 runs, 6 finished before, 0 to run\n", idle.stdout)
        self.assertEqual(read(os.path.join(out, "pending.txt")), "")


class HostsAndPathsTest(unittest.TestCase):
    def test_sshlogin_reaches_parallel_and_paths_may_hold_spaces(self):
        work = support.work_dir("hosts and paths")
        out = os.path.join(work, "a sweep")
        done = sweep("run", support.write_base(work), *GRID, "--out", out, "--sshlogin", "2/:")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(os.path.join(out, "final.csv")), final_csv())
        log = [line.split("\t") for line in read(os.path.join(out, "joblog.txt")).splitlines()]
        self.assertEqual(log[0][:2], ["Seq", "Host"])
        self.assertEqual(sorted((row[1], row[6]) for row in log[1:]), [(":", "0")] * 6)


class SlurmScriptTest(unittest.TestCase):
    def test_dry_run_writes_the_job_array_and_prints_the_command(self):
        work, out, done = run_grid("slurm_script", "--engine", "slurm", "--jobs", "2",
                                   "--slurm-args=--partition=debug --time=5", "--dry-run")
        self.assertEqual(done.returncode, 0, done.stderr)
        script = os.path.join(out, "sweep.sbatch")
        self.assertTrue(done.stdout.endswith(
            "\nsbatch --parsable --partition=debug --time=5 %s\n" % script))
        text = read(script)
        self.assertIn("\n#SBATCH --array=0-5%2\n", text)
        self.assertFalse(os.path.exists(os.path.join(out, "final.csv")))
        # Outside Slurm, a task is the script with its index in the environment.
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="4")
        subprocess.run(["sh", script], env=env, check=True)
        runs = sorted(os.path.relpath(os.path.dirname(p), out) for p in
                      (os.path.join(d, f) for d, _, fs in os.walk(out) for f in fs)
                      if p.endswith("output.txt"))
        self.assertEqual(runs, ["runs/Landa-70/seed-2"])
        report = sweep("report", out)
        self.assertEqual(report.returncode, 1)
        final = read(os.path.join(out, "final.csv"))
        self.assertIn(support.final_row("Landa-70", 2, "ok", "1.102862e-23", 200, 14000,
                                        Landa=70), final)
        # The other tasks have not run: they are waiting, not failed.
        self.assertIn(support.final_row("Landa-40", 1, "pending", message="not started"), final)
        self.assertEqual(final.count(",pending,"), 5)


class SlurmPatternsTest(unittest.TestCase):
    def test_slurm_s_patterns_in_the_directory_are_written_literally(self):
        """sbatch reads %j, %A, ... in a log's name as the job's id: a DIR
        holding them must reach the nodes as it is."""
        work = support.work_dir("slurm_patterns")
        out = os.path.join(work, "at 100%j and %%")
        done = sweep("run", support.write_base(work), "--seeds", "1", "--engine", "slurm",
                     "--dry-run", "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('\n#SBATCH --output="%s/slurm/%%A_%%a.out"\n'
                      % os.path.join(work, "at 100%%j and %%%%"),
                      read(os.path.join(out, "sweep.sbatch")))

    def test_a_backslash_is_refused_for_slurm(self):
        work = support.work_dir("slurm_backslash")
        out = os.path.join(work, "back\\slash")
        done = sweep("run", support.write_base(work), "--seeds", "1", "--engine", "slurm",
                     "--dry-run", "--out", out)
        self.assertEqual((done.returncode, done.stderr), (
            2, "sweep: --out %r holds a backslash, which stops Slurm from naming each task's "
               "log; choose another directory\n" % out))
        self.assertFalse(os.path.exists(out))


class SelfDescribingTablesTest(unittest.TestCase):
    def test_tables_of_two_sweeps_concatenate(self):
        work = support.work_dir("self describing")
        base = support.write_base(work)
        # (grid, tag): two sweeps varying different fields
        table = [(["--set", "Landa=40,70"], "landa"), (["--set", "Mu=5,10"], "mu")]
        tables = {}
        for grid_args, tag in table:
            out = os.path.join(work, tag)
            done = sweep("run", base, "--seeds", "1", "--cada", "50", *grid_args, "--tag", tag,
                         "--x", "generation", "--out", out)
            self.assertEqual(done.returncode, 0, done.stderr)
            for name in ("progress.csv", "final.csv", "summary.csv", "times.csv"):
                lines = read(os.path.join(out, name)).splitlines()
                with self.subTest(tag=tag, table=name):
                    self.assertTrue(lines[0].startswith("tag,config,"), lines[0])
                    self.assertTrue(all(line.startswith(tag + ",") for line in lines[1:]))
                tables.setdefault(name, []).append(lines)
        finals = tables["final.csv"]
        self.assertEqual(finals[0][0], "tag," + support.FINAL_HEADER)
        self.assertEqual(finals[0][0], finals[1][0])   # one header: the rows concatenate
        self.assertEqual(finals[1][2], "mu," + support.final_row(
            "Mu-10", 1, "ok", "1.377765e-13", 198, 8000, Mu=10).rstrip("\n"))
        # evaluations: Landa children per generation
        self.assertEqual([line.split(",")[4:6] for line in tables["progress.csv"][0][1:]],
                         [["1", "40"], ["50", "2000"], ["100", "4000"], ["150", "6000"],
                          ["200", "8000"], ["1", "70"], ["50", "3500"], ["100", "7000"],
                          ["150", "10500"], ["200", "14000"]])


class FixedTargetTablesTest(unittest.TestCase):
    def test_targets_ecdf_and_the_ioh_export(self):
        work = support.work_dir("fixed target")
        out = os.path.join(work, "sweep")
        done = sweep("run", support.write_base(work), "--seeds", "1-3", "--set", "Landa=40,70",
                     "--cada", "1", "--targets", "1,1e-10,1e-30", "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(out, "progress.csv"), newline="") as f:
            progress = list(csv.DictReader(f))
        expected = ["config,Landa,target,runs,successes,success_rate,ert_evaluations"]
        for config, landa in (("Landa-40", 40), ("Landa-70", 70)):
            for target in (1.0, 1e-10, 1e-30):
                # With --cada 1 each generation is a row: the first at or below the target.
                hits = []
                for seed in (1, 2, 3):
                    rows = [r for r in progress if r["config"] == config and r["seed"] == str(seed)
                            and float(r["best_fitness"]) <= target]
                    if rows:
                        hits.append(int(rows[0]["evaluations"]))
                misses = 3 - len(hits)
                ert = ("%.6e" % ((sum(hits) + misses * 200 * landa) / len(hits)) if hits
                       else "inf")
                expected.append("%s,%d,%g,3,%d,%.4f,%s" % (config, landa, target, len(hits),
                                                           len(hits) / 3, ert))
        self.assertEqual(read(os.path.join(out, "targets.csv")), "\n".join(expected) + "\n")
        self.assertIn(",1e-10,3,3,1.0000,", read(os.path.join(out, "targets.csv")))
        self.assertEqual(png_size(os.path.join(out, "ecdf.png")), (800, 500))

        exported = sweep("export", out, "--ioh-csv", os.path.join(work, "ioh"))
        self.assertEqual(exported.returncode, 0, exported.stderr)
        with open(os.path.join(work, "ioh", "runs.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], ["evaluations", "best-so-far", "function", "algorithm",
                                   "dimension", "run"])
        self.assertEqual({(r[3], r[2], r[4]) for r in rows[1:]},
                         {("ee_ml Landa-40", "sphere", "5"), ("ee_ml Landa-70", "sphere", "5")})
        for run in {(r[3], r[5]) for r in rows[1:]}:
            mine = [r for r in rows[1:] if (r[3], r[5]) == run]
            evaluations = [int(r[0]) for r in mine]
            best = [float(r[1]) for r in mine]
            self.assertEqual(evaluations, sorted(set(evaluations)), run)   # one row per improvement
            self.assertEqual(evaluations[-1], 200 * int(run[0].split("-")[-1]), run)  # and the budget
            improvements = best[:-1] if best[-1] == best[-2] else best
            self.assertEqual(improvements, sorted(set(best), reverse=True), run)
        self.assertIn(["14000", "1.102862e-23", "sphere", "ee_ml Landa-70", "5", "2"], rows)


class LinksAndChecksTest(unittest.TestCase):
    def test_linked_fields_follow_and_refusals_are_listed_first(self):
        work = support.work_dir("links")
        base = support.write_base(work)
        plain = sweep("run", base, "--seeds", "1", "--set", "Mu=5,10", "--out",
                      os.path.join(work, "plain"))
        self.assertEqual(plain.returncode, 0, plain.stderr)
        message = "Parametro fuera de rango: Delta_sigma = 10 (debe estar entre 1 y Mu = 5)"
        self.assertTrue(plain.stdout.startswith(
            "1 of 2 configurations refused by ee_ml:\n  Mu-5: %s\n2 runs, 0 finished before"
            % message), plain.stdout)

        out = os.path.join(work, "linked")
        done = sweep("run", base, "--seeds", "1", "--set", "Mu=5,10", "--set", "n_x=3,4",
                     "--link", "Delta_sigma=Mu", "--link", "N_sigma=n_x",
                     "--link", "N_alfa=n_x*(n_x-1)/2", "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.startswith("4 runs, 0 finished before, 4 to run\n"))
        with open(os.path.join(out, "final.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([(r["config"], r["Mu"], r["Delta_sigma"], r["n_x"], r["N_sigma"],
                           r["N_alfa"], r["status"]) for r in rows],
                         [("Mu-5_n_x-3", "5", "5", "3", "3", "3", "ok"),
                          ("Mu-5_n_x-4", "5", "5", "4", "4", "6", "ok"),
                          ("Mu-10_n_x-3", "10", "10", "3", "3", "3", "ok"),
                          ("Mu-10_n_x-4", "10", "10", "4", "4", "6", "ok")])
        self.assertIn("\nLongitud de la cadena de angulos. N_alfa = 6\n",
                      read(os.path.join(out, "runs", "Mu-5_n_x-4", "seed-1", "entrada.dat")))

    def test_bad_links_are_refused(self):
        work = support.work_dir("bad links")
        base = support.write_base(work)
        table = [
            (["--link", "Lambda=Mu"], "--link Lambda=Mu: Lambda is not a field that can be linked"),
            (["--link", "Mu=Mu+1"], "a field cannot follow itself"),
            (["--link", "Mu=Landa/3"], "--link: Landa/3 is not a whole number (40 / 3)"),
            (["--link", "Mu=Landa**2"], "only integers, fields, + - * / // % and parentheses"),
            (["--link", "Mu=Landa+"], "cannot read 'Landa+'"),
            (["--link", "Mu=Semilla"], "Semilla is not a field"),
            (["--set", "Mu=5", "--link", "Mu=Landa"], "Mu is given with --set too"),
            (["--link", "Mu=n_x", "--link", "Mu=Landa"], "field linked twice"),
        ]
        for extra, message in table:
            with self.subTest(extra=extra):
                done = sweep("run", base, "--seeds", "1", "--out", os.path.join(work, "out"),
                             *extra)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(work, "out")))


class GrowingSweepTest(unittest.TestCase):
    def test_added_seeds_and_values_run_only_the_new_runs(self):
        work = support.work_dir("growing")
        base = support.write_base(work)
        out = os.path.join(work, "sweep")
        first = sweep("run", base, "--seeds", "1-2", "--set", "Landa=40", "--cada", "10",
                      "--out", out)
        self.assertEqual(first.returncode, 0, first.stderr)
        old = [os.path.join(out, "runs", "Landa-40", "seed-%d" % s, "output.txt") for s in (1, 2)]
        for path in old:
            os.utime(path, (1000000000, 1000000000))
        grown = sweep("run", base, *GRID, "--out", out)
        self.assertEqual(grown.returncode, 0, grown.stderr)
        self.assertTrue(grown.stdout.startswith(
            "%s grows: 2 runs before, 6 now\n6 runs, 2 finished before, 4 to run\n" % out))
        self.assertTrue(all(os.stat(p).st_mtime == 1000000000 for p in old))
        self.assertEqual(read(os.path.join(out, "final.csv")), final_csv())
        self.assertEqual(len(read(os.path.join(out, "joblog.txt")).splitlines()), 1 + 2 + 4)
        # anything else that differs is refused: fewer seeds or values, other fields or cada
        table = [(["--seeds", "1-2", "--set", "Landa=40,70", "--cada", "10"], "seeds"),
                 (["--seeds", "1-3", "--set", "Landa=70", "--cada", "10"], "grid"),
                 (["--seeds", "1-3", "--set", "Mu=10", "--cada", "10"], "grid"),
                 (["--seeds", "1-3", "--set", "Landa=40,70", "--cada", "20"], "cada"),
                 (GRID + ["--link", "N_sigma=n_x"], "links")]
        for args, key in table:
            with self.subTest(args=args):
                done = sweep("run", base, *args, "--out", out)
                self.assertEqual(done.returncode, 2)
                self.assertIn("holds another sweep (its %s differs)" % key, done.stderr)


class ProgramVersionTest(unittest.TestCase):
    def test_version_comes_from_the_build_else_git_else_unknown(self):
        """Where the tree has no git, or the system no git program, the
        manifest still says what it knows."""
        work = support.work_dir("version")
        base = support.write_base(work)
        no_git = os.path.join(work, "bin")   # a PATH without git
        os.makedirs(no_git)
        outside = os.path.join("/tmp", "sweep-version-test-%d" % os.getpid())
        os.makedirs(outside)
        try:
            recorded = os.path.join(outside, "recorded")
            bare = os.path.join(outside, "bare")
            for path in (recorded, bare):
                shutil.copy(support.program(), path)
            with open(recorded + ".version", "w") as f:
                f.write("1.2.3-test\n")
            # (program, PATH, version in the manifest)
            table = [(recorded, no_git, "1.2.3-test"), (bare, no_git, "unknown"),
                     (bare, os.environ["PATH"], "unknown")]   # git, but no tree
            if shutil.which("git"):
                table.append((support.program(), no_git, read(support.program() + ".version")
                              .strip()))
            for program, path, version in table:
                with self.subTest(program=program, path=path):
                    out = os.path.join(work, "out-%d" % len(os.listdir(work)))
                    done = subprocess.run(
                        ["/usr/bin/python3", support.SWEEP, "run", base, "--seeds", "1",
                         "--engine", "slurm", "--dry-run", "--out", out, "--program", program],
                        capture_output=True, text=True, env=dict(os.environ, PATH=path))
                    self.assertEqual(done.returncode, 0, done.stderr)
                    with open(os.path.join(out, "sweep.json")) as f:
                        self.assertEqual(json.load(f)["program_version"], version)
        finally:
            shutil.rmtree(outside)

    def test_the_build_records_git_s_description_else_the_project_s_version(self):
        work = support.work_dir("version record")
        cmake = os.environ.get("CMAKE_COMMAND", "cmake")
        script = os.path.join(support.SOURCE_DIR, "cmake", "WriteVersion.cmake")
        # (source tree, what the record holds); a tree without .git gives the fallback
        table = [(work, "9.9.9")]
        if shutil.which("git") and os.path.exists(os.path.join(support.SOURCE_DIR, ".git")):
            described = subprocess.run(
                ["git", "-C", support.SOURCE_DIR, "describe", "--always", "--dirty"],
                capture_output=True, text=True, check=True).stdout.strip()
            table.append((support.SOURCE_DIR, described))
        for source, version in table:
            with self.subTest(source=source):
                record = os.path.join(work, "program.version")
                subprocess.run([cmake, "-DSOURCE_DIR=" + source, "-DOUTPUT=" + record,
                                "-DFALLBACK=9.9.9", "-P", script], check=True)
                self.assertEqual(read(record), version + "\n")


class ChunkedSlurmScriptTest(unittest.TestCase):
    def test_several_runs_per_task_and_several_arrays(self):
        work = support.work_dir("slurm_chunks")
        base = support.write_base(work)
        out = os.path.join(work, "per task")
        done = sweep("run", base, *GRID, "--engine", "slurm", "--per-task", "4", "--dry-run",
                     "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        script = os.path.join(out, "sweep.sbatch")
        self.assertIn("\n#SBATCH --array=0-1\n", read(script))
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="1")   # the second task: runs 5 and 6
        subprocess.run(["sh", script], env=env, check=True)
        self.assertEqual(sorted(os.listdir(os.path.join(out, "runs", "Landa-70"))),
                         ["config.dat", "seed-2", "seed-3"])
        self.assertEqual(sorted(os.listdir(os.path.join(out, "runs", "Landa-40"))), ["config.dat"])

        # More tasks than Slurm's default MaxArraySize of 1001: a second array.
        many = os.path.join(work, "many")
        done = sweep("run", base, "--seeds", "1-1100", "--set", "n_gen_ee=1", "--engine",
                     "slurm", "--per-task", "1", "--dry-run", "--out", many)
        self.assertEqual(done.returncode, 0, done.stderr)
        script = os.path.join(many, "sweep.sbatch")
        self.assertTrue(done.stdout.endswith("\nsbatch --parsable %s\nsbatch --parsable "
                                             "--array=0-98 %s 1001\n" % (script, script)),
                        done.stdout)
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="5")   # task 1006: the 1007th run
        subprocess.run(["sh", script, "1001"], env=env, check=True)
        self.assertEqual(sorted(os.listdir(os.path.join(many, "runs", "n_gen_ee-1"))),
                         ["config.dat", "seed-1007"])
        outside = subprocess.run(["sh", script, "1001"], capture_output=True, text=True,
                                 env=dict(os.environ, SLURM_ARRAY_TASK_ID="99"))
        self.assertEqual((outside.returncode, outside.stderr), (2, "no run for task 1100\n"))


class ProgressLinesTest(unittest.TestCase):
    def test_progress_lines_without_a_terminal(self):
        work = support.work_dir("progress lines")
        base = support.write_base(work, support.BASE.replace("Evolucion = 200",
                                                             "Evolucion = 4000"))
        out = os.path.join(work, "sweep")
        done = subprocess.run(
            ["/usr/bin/python3", support.SWEEP, "run", base, "--seeds", "1-4", "--jobs", "2",
             "--out", out, "--program", support.program()],
            capture_output=True, text=True, env=dict(os.environ, SWEEP_PROGRESS_SECONDS="0.1"))
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = [line for line in done.stdout.splitlines() if line.startswith("progress: ")]
        self.assertGreater(len(lines), 1, done.stdout)
        pattern = re.compile(r"progress: (\d) of 4 done, (\d) running, 0 failed, (\d) waiting"
                             r"(; about (\d+ h \d\d min|\d+ min \d\d s|\d+ s) left)?$")
        counts = []
        for line in lines:
            found = pattern.match(line)
            self.assertIsNotNone(found, line)
            done_now, running, waiting = (int(g) for g in found.groups()[:3])
            self.assertLessEqual(running, 2, line)
            self.assertLessEqual(done_now + running + waiting, 4, line)
            self.assertEqual(found.group(4) is not None, 0 < done_now < 4, line)
            counts.append(done_now)
        self.assertEqual(counts, sorted(counts))   # never goes back


class UsageTest(unittest.TestCase):
    def test_wrong_invocations_are_refused_before_running(self):
        work = support.work_dir("usage")
        base = support.write_base(work)
        broken = os.path.join(work, "broken.dat")
        with open(broken, "w") as f:
            f.write(support.BASE.replace("Landa =", "Lambda ="))
        out = os.path.join(work, "out")
        table = [
            (["--set", "Lambda=1,2"], "--set Lambda: unknown field"),
            (["--set", "Semilla=1"], "the seeds are given with --seeds"),
            (["--seeds", "5-1"], "ends before it starts"),
            (["--cada", "0"], "--cada must be at least 1"),
            (["--jobs", "0"], "--jobs must be at least 1"),
            (["--sshlogin", "a,b", "--engine", "slurm"], "--sshlogin goes with --engine parallel"),
            (["--dry-run"], "--dry-run goes with --engine slurm"),
            (["--per-task", "2"], "--per-task goes with --engine slurm"),
            (["--per-task", "0", "--engine", "slurm"], "--per-task must be at least 1"),
            (["--base", broken], 'broken.dat is not a complete entrada.dat: field 4 (Landa)'),
            (["--base", os.path.join(work, "none.dat")], "none.dat: No such file"),
        ]
        for extra, message in table:
            with self.subTest(extra=extra):
                chosen = extra[1] if extra[0] == "--base" else base
                args = extra[2:] if extra[0] == "--base" else extra
                if "--seeds" not in args:
                    args = args + ["--seeds", "1"]
                done = sweep("run", chosen, "--out", out, *args)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(out))

    def test_a_directory_holding_another_sweep_is_not_mixed(self):
        work = support.work_dir("other_sweep")
        base = support.write_base(work)
        out = os.path.join(work, "out")
        first = sweep("run", base, "--seeds", "1-2", "--out", out)
        self.assertEqual(first.returncode, 0, first.stderr)
        second = sweep("run", base, "--seeds", "1", "--out", out)   # a seed less
        self.assertEqual(second.returncode, 2)
        self.assertIn("holds another sweep (its seeds differs); use a new --out", second.stderr)
        missing = sweep("report", work)
        self.assertEqual(missing.returncode, 2)
        self.assertIn("has no sweep.json", missing.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
