#!/usr/bin/python3
"""What makes a run finished, running or still to do: its exit status as
well as its output (a run whose output was partly lost, ee_ml's status 3 as
on a full disk, is failed, in the tables, in the sweep's exit status and for
a resume); half-finished runs of an earlier attempt wait, they do not run;
pending.txt once the runs have ended; a driver ended by SIGTERM."""
import csv
import os
import re
import shlex
import signal
import subprocess
import threading
import time
import unittest

import sweep_support as support
from sweep_support import read, sweep
from sweep_safety_test import gated_program, open_gate

LOST = ("Error: no se pudo escribir la salida estandar: la salida de esta ejecucion "
        "esta incompleta")


def lossy_program(work, flag):
    """ee_ml behind a disk that fills while `flag` exists: seed 2's run
    loses a stretch of its progress lines, still prints the closing banner,
    says so on standard error and exits 3, as ee_ml does."""
    path = os.path.join(work, "ee_ml_lossy")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                "case \"$PWD\" in */seed-2) if [ -e %(flag)s ]; then\n"
                "  %(program)s \"$@\" | awk 'NR < 40 || NR > 120'\n"
                "  echo %(lost)s >&2\n"
                "  exit 3\n"
                "fi ;; esac\n"
                "exec %(program)s \"$@\"\n" % {"flag": shlex.quote(flag),
                                               "program": shlex.quote(support.program()),
                                               "lost": shlex.quote(LOST)})
    os.chmod(path, 0o755)
    return path


def sweep_with(program, *args):
    """scripts/sweep with another program than the one under test."""
    return subprocess.run(["/usr/bin/python3", support.SWEEP] + list(args)
                          + ["--program", program], capture_output=True, text=True)


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


class LostOutputTest(unittest.TestCase):
    def test_a_run_that_exits_3_is_failed_and_run_again(self):
        work = support.work_dir("lost output")
        base = support.write_base(work)
        flag = os.path.join(work, "disk-full")
        open(flag, "w").close()
        program = lossy_program(work, flag)
        out = os.path.join(work, "sweep")
        args = ["run", base, "--seeds", "1-3", "--cada", "1", "--out", out]
        done = sweep_with(program, *args)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        # The output is cut in the middle but ends as a whole one does.
        self.assertTrue(read(os.path.join(out, "runs", "base", "seed-2", "output.txt"))
                        .rstrip().endswith("FIN DEL PROGRAMA EE *******"))
        final = rows(os.path.join(out, "final.csv"))
        self.assertEqual([(r["seed"], r["status"]) for r in final],
                         [("1", "ok"), ("2", "failed"), ("3", "ok")])
        self.assertEqual(final[1]["message"], "exit status 3: its standard output could not "
                         "all be written (a full disk, a closed descriptor) (a completed run "
                         "ends with 1)")
        self.assertEqual(final[1]["warnings"], LOST)
        self.assertEqual(final[1]["best_fitness"], "")
        self.assertEqual({r["seed"] for r in rows(os.path.join(out, "progress.csv"))},
                         {"1", "3"})
        self.assertIn("base: failed (exit status 3: ", done.stdout)
        self.assertEqual(read(os.path.join(out, "pending.txt")), "runs/base/seed-2\n")
        self.assertEqual(sweep("report", out).returncode, 1)

        # Disk free again: the resume runs the failed run, and only it.
        os.remove(flag)
        again = sweep_with(program, *args)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn("3 runs, 2 finished before, 1 to run\n", again.stdout)
        self.assertEqual(read(os.path.join(out, "pending.txt")), "")
        clean = os.path.join(work, "clean")
        plain = sweep_with(program, *args[:-1], clean)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        for table in ("progress.csv", "summary.csv", "targets.csv"):
            with self.subTest(table=table):
                self.assertEqual(read(os.path.join(out, table)), read(os.path.join(clean, table)))
        self.assertEqual([r["status"] for r in rows(os.path.join(out, "final.csv"))], ["ok"] * 3)

    def test_a_run_of_an_older_worker_is_judged_by_its_output(self):
        """Run directories written before exit statuses were recorded: a
        whole output with its time is finished, as it was then."""
        work = support.work_dir("older worker")
        base = support.write_base(work)
        out = os.path.join(work, "sweep")
        args = ["run", base, "--seeds", "1-2", "--out", out]
        self.assertEqual(sweep(*args).returncode, 0)
        runs = [os.path.join(out, "runs", "base", "seed-%d" % s) for s in (1, 2)]
        os.remove(os.path.join(runs[0], "exit_status.txt"))   # as an older worker left it
        for name in ("exit_status.txt", "wall_seconds.txt"):   # killed before it ended
            os.remove(os.path.join(runs[1], name))
        again = sweep(*args)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("2 runs, 1 finished before, 1 to run\n", again.stdout)
        self.assertEqual([r["status"] for r in rows(os.path.join(out, "final.csv"))],
                         ["ok", "ok"])



def wait_until(condition, seconds=60):
    """Waits for a state (never a measure of time); fails after a minute."""
    limit = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > limit:
            raise AssertionError("timed out waiting")
        time.sleep(0.02)


class LineReader:
    """The lines a running driver prints, gathered as they come."""

    def __init__(self, stream):
        self.lines = []
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            self.lines.append(line.rstrip("\n"))


def half_finish(out, seeds):
    """Each run's output cut in half as a killed attempt leaves it, from an
    attempt long ago."""
    for seed in seeds:
        folder = os.path.join(out, "runs", "base", "seed-%d" % seed)
        output = os.path.join(folder, "output.txt")
        text = read(output)
        with open(output, "w") as f:
            f.write(text[:len(text) // 2])
        for name in ("exit_status.txt", "wall_seconds.txt"):
            os.remove(os.path.join(folder, name))
        os.utime(output, (1000000000, 1000000000))


class ResumeCountsTest(unittest.TestCase):
    def test_half_finished_runs_wait_until_they_are_run_again(self):
        work = support.work_dir("half finished")
        gate = os.path.join(work, "gate")
        open_gate(gate)
        self.addCleanup(open_gate, gate)   # whatever fails, no run waits for ever
        program = gated_program(work, gate)
        out = os.path.join(work, "sweep")
        args = ["run", support.write_base(work), "--seeds", "1-6", "--jobs", "2", "--out", out]
        self.assertEqual(sweep_with(program, *args).returncode, 0)
        half_finish(out, range(1, 7))
        os.remove(gate)   # the runs that start now wait at the gate
        driver = subprocess.Popen(["/usr/bin/python3", support.SWEEP] + args
                                  + ["--program", program], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True,
                                  env=dict(os.environ, SWEEP_PROGRESS_SECONDS="0.05"))
        reader = LineReader(driver.stdout)
        settled = "progress: 0 of 6 done, 2 running, 0 failed, 4 waiting"
        try:
            wait_until(lambda: settled in reader.lines or driver.poll() is not None)
        finally:
            open_gate(gate)
            driver.wait()
            reader.thread.join()
            driver.stdout.close()
        progress = [line for line in reader.lines if line.startswith("progress: ")]
        self.assertIn(settled, progress)
        for line in progress:
            running = int(re.search(r"(\d+) running", line).group(1))
            self.assertLessEqual(running, 2, line)
        self.assertEqual(driver.returncode, 0, reader.lines)
        self.assertEqual([r["status"] for r in rows(os.path.join(out, "final.csv"))], ["ok"] * 6)
        self.assertEqual(read(os.path.join(out, "pending.txt")), "")


class TerminatedDriverTest(unittest.TestCase):
    def test_sigterm_ends_the_driver_with_143_and_a_resume_finishes(self):
        work = support.work_dir("terminated")
        gate = os.path.join(work, "gate")
        self.addCleanup(open_gate, gate)
        program = gated_program(work, gate)
        out = os.path.join(work, "sweep")
        args = ["run", support.write_base(work), "--seeds", "1-2", "--jobs", "2", "--out", out]
        driver = subprocess.Popen(["/usr/bin/python3", support.SWEEP] + args
                                  + ["--program", program], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        try:
            wait_until(lambda: all(os.path.exists(os.path.join(
                out, "runs", "base", "seed-%d" % s, "output.txt")) for s in (1, 2)))
            driver.send_signal(signal.SIGTERM)
            driver.wait(timeout=60)
        finally:
            open_gate(gate)   # runs it left behind hold its standard error open until they end
            driver.kill()
            errors = driver.communicate()[1]
        self.assertEqual((driver.returncode, errors),
                         (143, "sweep: terminated (SIGTERM); the same command resumes it\n"))
        again = sweep_with(program, *args)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual([r["status"] for r in rows(os.path.join(out, "final.csv"))], ["ok"] * 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
