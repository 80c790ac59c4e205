#!/usr/bin/python3
"""What the sweep refuses and how it fails: paths that would break its
scripts, errors of the operating system, two drivers on one directory,
seeds that are one run, huge seed lists, a reader that goes away."""
import csv
import os
import resource
import shlex
import signal
import struct
import subprocess
import time
import unittest

import sweep_support as support
from sweep_support import read, sweep
from sweeplib import grid

def sweep_command(*args):
    return ["/usr/bin/python3", support.SWEEP] + list(args) + ["--program", support.program()]


def files_under(directory):
    return sorted(os.path.relpath(os.path.join(d, f), directory)
                  for d, _, names in os.walk(directory) for f in names)


class ScriptPathTest(unittest.TestCase):
    def test_paths_that_would_break_a_script_are_refused(self):
        work = support.work_dir("script paths")
        base = support.write_base(work)
        marker = os.path.join(work, "PWNED")
        os.rename(support.write_base(work), os.path.join(work, "base\n.dat"))
        base = support.write_base(work)
        odd_program = os.path.join(work, "ee\tml")
        os.symlink(support.program(), odd_program)
        table = [
            # A line break would end the #SBATCH line and run the next as shell code.
            ("x\n$(touch %s)\n#" % marker, base, [], "holds a control character ('\\n')"),
            ("with\x7fdelete", base, [], "holds a control character ('\\x7f')"),
            ("out{}", base, [], "holds {}, which GNU parallel would replace"),
            ("out{.}", base, [], "holds {.}, which GNU parallel would replace"),
            ("out", os.path.join(work, "base\n.dat"), [],
             "the base file %r holds a control character" % os.path.join(work, "base\n.dat")),
            ("out", base, ["--program", odd_program], "--program %r holds a control character"
             % odd_program),
        ]
        for out, chosen_base, extra, message in table:
            with self.subTest(out=out, message=message):
                target = os.path.join(work, out)
                command = ["/usr/bin/python3", support.SWEEP, "run", chosen_base, "--seeds", "1-2",
                           "--engine", "slurm", "--dry-run", "--out", target]
                command += extra or ["--program", support.program()]
                done = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertFalse(os.path.exists(target))
        self.assertFalse(os.path.exists(marker))

    def test_a_brace_without_its_pair_is_an_ordinary_character(self):
        work = support.work_dir("script paths ok")
        out = os.path.join(work, "a {b c")
        done = sweep("run", support.write_base(work), "--seeds", "1-2", "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(os.path.join(out, "final.csv")).count(",ok,"), 2)


def limited_file_size(limit):
    def set_limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return set_limit


class SystemErrorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = support.work_dir("system errors")
        cls.out = os.path.join(cls.work, "sweep")
        done = sweep("run", support.write_base(cls.work), "--seeds", "1-3", "--cada", "1",
                     "--out", cls.out)
        assert done.returncode == 0, done.stderr

    def test_a_table_that_cannot_be_written_is_left_whole_and_named(self):
        progress = os.path.join(self.out, "progress.csv")
        final = os.path.join(self.out, "final.csv")
        before = {p: read(p) for p in (progress, final)}
        listing = files_under(self.out)
        # (what is in the way, how the report is run, the line it prints)
        table = [
            ("a file size limit below progress.csv's size (as on a full disk)",
             limited_file_size(len(before[progress]) // 2),
             "sweep: cannot write %s: File too large\n" % progress),
        ]
        for what, limit, message in table:
            with self.subTest(what=what):
                done = subprocess.run(["/usr/bin/python3", support.SWEEP, "report", self.out],
                                      capture_output=True, text=True, preexec_fn=limit)
                self.assertEqual((done.returncode, done.stderr), (3, message))
                for path, text in before.items():
                    self.assertEqual(read(path), text)
                self.assertEqual(files_under(self.out), listing)

    def test_a_table_in_the_way_of_a_directory_is_one_line(self):
        final = os.path.join(self.out, "final.csv")
        saved = read(final)
        os.remove(final)
        os.makedirs(final)
        try:
            done = sweep("report", self.out)
        finally:
            os.rmdir(final)
            with open(final, "w") as f:
                f.write(saved)
        self.assertEqual((done.returncode, done.stderr),
                         (3, "sweep: cannot write %s: Is a directory\n" % final))


def gated_program(work, gate):
    """ee_ml behind a gate: a run (its folder under runs/) waits until the
    file `gate` exists, so the test decides when runs may end; the check of
    a configuration before the sweep runs goes straight through."""
    path = os.path.join(work, "ee_ml_gated")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                "case \"$PWD\" in */runs/*) while [ ! -e %s ]; do sleep 0.02; done ;; esac\n"
                "exec %s \"$@\"\n" % (shlex.quote(gate), shlex.quote(support.program())))
    os.chmod(path, 0o755)
    return path


def open_gate(gate):
    with open(gate, "w"):
        pass


class TwoDriversTest(unittest.TestCase):
    def test_second_driver_is_refused_and_a_resume_waits_for_orphaned_runs(self):
        work = support.work_dir("two drivers")
        base = support.write_base(work)
        out = os.path.join(work, "sweep")
        gate = os.path.join(work, "gate")
        program = gated_program(work, gate)
        self.addCleanup(open_gate, gate)   # whatever fails, no run waits for ever
        # Two rounds of two runs: none can end until the gate opens, so the
        # second round is still to run when the driver dies.
        args = ("run", base, "--seeds", "1-4", "--jobs", "2", "--out", out, "--program", program)
        command = ["/usr/bin/python3", support.SWEEP] + list(args)
        first = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.wait_until(lambda: os.path.exists(os.path.join(out, "runs", "base", "seed-1",
                                                                "output.txt")))
            second = sweep(*args[:-2], "--program", program)
            self.assertEqual(second.returncode, 2)
            self.assertEqual(second.stderr, "sweep: %s is in use by another sweep driver "
                             "(process %d)\n" % (out, first.pid))
            first.send_signal(signal.SIGKILL)   # parallel and its runs go on
        finally:
            first.kill()
            first.wait()
        resuming = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True)
        try:
            # The resume sees the dead driver's runs going on before any can end.
            waiting = resuming.stderr.readline()
            self.assertEqual(waiting, "sweep: the driver that ran this sweep (process %d) has "
                             "ended, but runs it started go on; waiting for them to end\n"
                             % first.pid)
            # While they go on, report calls the rest pending.
            live = sweep("report", out)
            self.assertEqual(live.returncode, 1)
            final = read(os.path.join(out, "final.csv"))
            self.assertEqual(final.count(",failed,"), 0, final)
            self.assertGreater(final.count(",pending,"), 0, final)
        finally:
            open_gate(gate)
        stdout, stderr = resuming.communicate()
        self.assertEqual((resuming.returncode, stderr), (0, ""))
        # The orphaned runs finished every run; none was started a second time.
        self.assertIn("4 runs, 4 finished before, 0 to run\n", stdout)
        joblog = read(os.path.join(out, "joblog.txt")).splitlines()[1:]
        self.assertEqual(sorted(line.rsplit(" ", 1)[-1] for line in joblog),
                         ["runs/base/seed-%d" % s for s in range(1, 5)])
        self.assertEqual(read(os.path.join(out, "final.csv")).count(",ok,"), 4)

    def wait_until(self, condition, seconds=30):
        limit = time.monotonic() + seconds
        while not condition():
            self.assertLess(time.monotonic(), limit, "timed out")
            time.sleep(0.05)


class SeedTest(unittest.TestCase):
    def test_seed_used_is_the_single_precision_value(self):
        table = [1, 16777215, 16777216, 16777217, 16777218, 16777219, 16777221, 33554435,
                 -16777219, 2 ** 40 + 2 ** 16 + 1, -7]
        for seed in table:
            with self.subTest(seed=seed):
                single = struct.unpack("<f", struct.pack("<f", float(seed)))[0]
                self.assertEqual(grid.seed_used(seed), int(single))

    def test_seeds_that_become_one_semilla_are_refused(self):
        work = support.work_dir("seeds")
        base = support.write_base(work)
        table = [
            ("16777216-16777219", "16777216 and 16777217 are the same run: ee_ml holds the seed "
                                  "in single precision and runs both with Semilla = 16777216"),
            ("16777219,16777220", "16777219 and 16777220 are the same run"),
            ("1,33554433,33554432", "33554433 and 33554432 are the same run: ee_ml holds the "
                                    "seed in single precision and runs both with Semilla = "
                                    "33554432"),
        ]
        for seeds, message in table:
            with self.subTest(seeds=seeds):
                done = sweep("run", base, "--seeds", seeds, "--out", os.path.join(work, "out"))
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith("sweep: --seeds: " + message))
                self.assertEqual(done.stderr.count("\n"), 1)
                self.assertFalse(os.path.exists(os.path.join(work, "out")))

    def test_final_table_holds_the_seed_used_and_the_warnings(self):
        work = support.work_dir("seed used")
        out = os.path.join(work, "sweep")
        done = sweep("run", support.write_base(work), "--seeds", "16777218,16777219,536870912",
                     "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(out, "final.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([(r["seed"], r["seed_used"], r["status"]) for r in rows],
                         [("16777218", "16777218", "ok"), ("16777219", "16777220", "ok"),
                          ("536870912", "536870912", "ok")])
        self.assertEqual([r["warnings"] for r in rows], [
            "", "", "Aviso: con Semilla = 536870912.000000 el generador repite un ciclo de 2 "
                    "numeros y esta ejecucion usara al menos 336050: repetira los mismos "
                    "numeros aleatorios"])
        # The program says which seed it used, as the table does.
        self.assertIn("\nSemilla = 16777220.000000 \n",
                      read(os.path.join(out, "runs", "base", "seed-16777219", "output.txt")))


class SizeTest(unittest.TestCase):
    def test_huge_sweeps_are_refused_in_one_line(self):
        work = support.work_dir("huge")
        base = support.write_base(work)
        table = [
            (["--seeds", "1-100000000"], "sweep: --seeds: more than 100000 seeds\n"),
            (["--seeds", "1-50000,60001-110001"], "sweep: --seeds: more than 100000 seeds\n"),
            (["--seeds", "1-60000", "--set", "Landa=40,70"],
             "sweep: 2 configurations times 60000 seeds is 120000 runs, more than the 100000 "
             "one sweep may hold\n"),
        ]
        for extra, message in table:
            with self.subTest(extra=extra):
                done = sweep("run", base, "--out", os.path.join(work, "out"), *extra)
                self.assertEqual((done.returncode, done.stderr), (2, message))

    def test_run_directories_are_made_when_their_run_starts(self):
        work = support.work_dir("lazy directories")
        out = os.path.join(work, "sweep")
        done = sweep("run", support.write_base(work), "--seeds", "1-20000", "--set", "Mu=5,10",
                     "--engine", "slurm", "--dry-run", "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(out, "runs"))), ["Mu-10", "Mu-5"])
        self.assertEqual(os.listdir(os.path.join(out, "runs", "Mu-5")), ["config.dat"])
        self.assertEqual(read(os.path.join(out, "pending.txt")).count("\n"), 40000)

    def test_a_reader_that_goes_away_ends_nothing(self):
        work = support.work_dir("head")
        out = os.path.join(work, "sweep")
        process = subprocess.Popen(sweep_command("run", support.write_base(work), "--seeds", "1-3",
                                                 "--out", out),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = process.stdout.readline()
        process.stdout.close()   # as | head -1 does
        errors = process.stderr.read()
        process.stderr.close()
        process.wait()
        self.assertEqual(first, b"3 runs, 0 finished before, 3 to run\n")
        # Nothing of the sweep's own on standard error (GNU parallel may say
        # something about the machine, as it does where /sys is missing).
        self.assertEqual(process.returncode, 0, errors)
        self.assertNotIn(b"Traceback", errors)
        self.assertNotIn(b"BrokenPipe", errors)
        self.assertEqual(read(os.path.join(out, "final.csv")).count(",ok,"), 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
