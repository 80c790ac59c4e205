#!/usr/bin/python3
"""What makes a run finished: its exit status as well as its output. A run
whose output was partly lost (ee_ml's status 3, as on a full disk) is a
failed run, in the tables, in the sweep's exit status and for a resume."""
import csv
import os
import shlex
import subprocess
import unittest

import sweep_support as support
from sweep_support import read, sweep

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
        self.assertEqual(sweep("report", out).returncode, 1)

        # Disk free again: the resume runs the failed run, and only it.
        os.remove(flag)
        again = sweep_with(program, *args)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn("3 runs, 2 finished before, 1 to run\n", again.stdout)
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
