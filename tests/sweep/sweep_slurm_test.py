#!/usr/bin/python3
"""The sweep through a one-node Slurm started for the test (or the one
slurm-local.sh started earlier): the same tables, byte for byte, as through
GNU parallel, in directories with spaces, for ee_ml and for run-cmaes; a
resubmission refused while the sweep's job is queued. First, a start made
to fail at slurmd must leave no daemon running. Skipped (exit status 77, with the reason) where such a
cluster cannot be started."""
import fcntl
import os
import shlex
import shutil
import subprocess
import sys
import unittest

import sweep_support as support
from sweep_support import read, sweep
import sweep_cmaes_test as cmaes_test
from sweep_runs_test import GRID, SUMMARY_CSV, final_csv

SKIPPED = 77
SLURM_LOCAL = os.path.join(support.SOURCE_DIR, "scripts", "slurm-local.sh")
PID_DIR = "/run/slurm-local"
# Tests in other build trees on the same machine take turns with the cluster.
LOCK = os.path.join("/run/lock" if os.path.isdir("/run/lock") else "/tmp",
                    "slurm-local-test.lock")


def reason_to_skip():
    if os.geteuid() != 0:
        return "needs root: it writes /etc/slurm/slurm.conf and starts munged, slurmctld, slurmd"
    missing = [t for t in ("slurmctld", "slurmd", "sbatch", "sinfo", "munged", "parallel")
               if shutil.which(t) is None]
    if missing:
        return ("not installed: %s (./scripts/setup.sh installs slurmctld slurmd slurm-client "
                "munge parallel)" % " ".join(missing))
    return None


class SlurmSweepTest(unittest.TestCase):
    start_status = None   # what slurm-local.sh start said before the tests

    def test_a_second_start_uses_the_running_cluster(self):
        done = subprocess.run([SLURM_LOCAL, "start"], capture_output=True, text=True)
        if self.start_status == 3:   # another cluster: still left alone
            self.assertEqual(done.returncode, 3, done.stderr)
        else:
            self.assertEqual(done.returncode, 5, done.stderr)
            self.assertIn("already started by this script, node ", done.stdout)
            self.assertTrue(done.stdout.rstrip().endswith("; using it (stop ends it)"))

    def test_slurm_and_parallel_give_the_same_tables(self):
        work = support.work_dir("slurm")
        base = support.write_base(work)
        through = {}
        # (name, engine and its options): one run per task, then four per task
        table = [("parallel", ["--engine", "parallel"]), ("slurm", ["--engine", "slurm"]),
                 ("slurm chunked", ["--engine", "slurm", "--per-task", "4"])]
        for name, engine in table:
            out = os.path.join(work, "sweep with spaces", name)
            done = sweep("run", base, *GRID, *engine, "--jobs", "4", "--out", out)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            through[name] = {table: read(os.path.join(out, table)) for table in
                             ("progress.csv", "final.csv", "summary.csv", "targets.csv")}
        self.assertEqual(through["slurm"], through["parallel"])
        self.assertEqual(through["slurm chunked"], through["parallel"])
        chunked = os.path.join(work, "sweep with spaces", "slurm chunked")
        self.assertIn("\n#SBATCH --array=0-1%4\n", read(os.path.join(chunked, "sweep.sbatch")))
        self.assertEqual(len(os.listdir(os.path.join(chunked, "slurm"))), 2)   # one log per task
        self.assertEqual(through["slurm"]["final.csv"], final_csv())
        self.assertEqual(through["slurm"]["summary.csv"], SUMMARY_CSV)
        out = os.path.join(work, "sweep with spaces", "slurm")
        self.assertIn("\n#SBATCH --array=0-5%4\n", read(os.path.join(out, "sweep.sbatch")))
        self.assertEqual(len(os.listdir(os.path.join(out, "slurm"))), 6)

    def test_a_directory_holding_slurm_s_patterns_runs(self):
        work = support.work_dir("slurm_percent")
        out = os.path.join(work, "at 100%j")
        done = sweep("run", support.write_base(work), *GRID, "--engine", "slurm", "--jobs", "4",
                     "--out", out)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(read(os.path.join(out, "final.csv")), final_csv())
        self.assertEqual(len(os.listdir(os.path.join(out, "slurm"))), 6)   # one log per task

    def test_an_array_that_starts_no_task_says_why(self):
        work = support.work_dir("slurm_no_start")
        out = os.path.join(work, "sweep")
        # sbatch's own option wins over the script's: a log slurmd cannot open.
        done = sweep("run", support.write_base(work), "--seeds", "1-2", "--engine", "slurm",
                     "--slurm-args=--output=%s" % os.path.join(work, "missing", "%A.out"),
                     "--out", out)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        job = done.stdout.split("submitted Slurm job ")[1].split()[0]
        self.assertIn("sweep: Slurm job %s ended without starting any task (JobState=FAILED "
                      "Reason=JobLaunchFailure); slurmd could not start them" % job, done.stderr)
        self.assertEqual(read(os.path.join(out, "final.csv")).count(",pending,"), 2)
        # Logs sent elsewhere on purpose: the runs ran, and nothing is said.
        elsewhere = os.path.join(work, "logs")
        os.makedirs(elsewhere)
        moved = sweep("run", support.write_base(work), "--seeds", "1-2", "--engine", "slurm",
                      "--slurm-args=--output=%s" % os.path.join(elsewhere, "%A_%a.out"),
                      "--out", os.path.join(work, "logs elsewhere"))
        self.assertEqual((moved.returncode, moved.stderr), (0, ""))
        self.assertEqual(len(os.listdir(elsewhere)), 2)

    def test_run_cmaes_through_slurm_gives_the_same_tables(self):
        work = support.work_dir("slurm_cmaes")
        through = {}
        for name, engine in [("parallel", ["--engine", "parallel"]),
                             ("slurm chunked", ["--engine", "slurm", "--per-task", "3"])]:
            out = os.path.join(work, "suite sweep", name)
            done = cmaes_test.run_cmaes(out, *cmaes_test.GRID, "--seeds", "1,2", *engine,
                                        "--jobs", "4")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            through[name] = {table: read(os.path.join(out, table)) for table in
                             ("progress.csv", "final.csv", "summary.csv", "targets.csv")}
        self.assertEqual(through["slurm chunked"], through["parallel"])
        chunked = os.path.join(work, "suite sweep", "slurm chunked")
        self.assertIn("\n#SBATCH --array=0-5%4\n", read(os.path.join(chunked, "sweep.sbatch")))
        self.assertEqual(through["parallel"]["final.csv"].count(",ok,"), 16)

    def test_a_sweep_whose_job_is_queued_is_not_submitted_again(self):
        work = support.work_dir("slurm_queued")
        base = support.write_base(work)
        out = os.path.join(work, "queued")
        dry = sweep("run", base, *GRID, "--engine", "slurm", "--dry-run", "--out", out)
        self.assertEqual(dry.returncode, 0, dry.stderr)
        submit = shlex.split(dry.stdout.splitlines()[-1])
        held = subprocess.run(submit[:2] + ["--hold"] + submit[2:], capture_output=True, text=True)
        self.assertEqual(held.returncode, 0, held.stderr)
        job = held.stdout.strip().split(";")[0]
        try:
            pending = read(os.path.join(out, "pending.txt"))
            again = sweep("run", base, *GRID, "--engine", "slurm", "--out", out)
            self.assertEqual(again.returncode, 2)
            self.assertIn("sweep: Slurm job %s of this sweep is still queued or running" % job,
                          again.stderr)
            self.assertEqual(read(os.path.join(out, "pending.txt")), pending)
            report = sweep("report", out)
            self.assertEqual(report.returncode, 1)
            final = read(os.path.join(out, "final.csv"))
            self.assertEqual((final.count(",pending,"), final.count(",failed,")), (6, 0))
        finally:
            subprocess.run(["scancel", job])   # the job this test submitted


def started_daemons():
    """name -> pid of the daemons that slurm-local.sh start reports."""
    pids = {}
    for name in ("munged", "slurmctld", "slurmd"):   # munged only if it was not running
        path = os.path.join(PID_DIR, name + ".pid")
        if os.path.exists(path):
            with open(path) as f:
                pids[name] = int(f.read().strip())
    return pids


def daemon_processes():
    """pid -> name of every munged, slurmctld and slurmd on this machine
    (looked at by name only to compare; never ended by name)."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/comm" % entry) as f:
                    name = f.read().strip()
            except OSError:
                continue
            if name in ("munged", "slurmctld", "slurmd"):
                found[int(entry)] = name
    return found


def failed_start_leaves_nothing(work):
    """slurm-local.sh start with a slurmd configuration it refuses: status 1,
    slurmd's own error line, and no daemon of the start left running.
    Returns a list of faults."""
    bad = os.path.join(work, "refused-by-slurmd.conf")
    with open(bad, "w") as f:
        f.write("ClusterName=local\nNoSuchKey=1\n")
    before = daemon_processes()
    done = subprocess.run([SLURM_LOCAL, "start"], capture_output=True, text=True,
                          env=dict(os.environ, SLURM_LOCAL_SLURMD_CONF=bad))
    left = {pid: name for pid, name in daemon_processes().items() if pid not in before}
    if done.returncode == 6 and not left:
        return None   # this machine cannot run slurmd at all: main() skips, saying why
    faults = []
    if done.returncode != 1:
        faults.append("start ended with status %d, not 1:\n%s" % (done.returncode, done.stderr))
    else:
        why = ("slurmd did not start: slurmd: error: _parse_next_key: "
               "Parsing error at unrecognized key")
        if why not in done.stderr:
            faults.append("its message does not give slurmd's error line:\n" + done.stderr)
    if left:
        faults.append("still running after the failed start: %s" % ", ".join(
            "%s (%d)" % (name, pid) for pid, name in sorted(left.items())))
        for pid in left:   # started by the start above
            os.kill(pid, 15)
    return faults


def start_cluster():
    """slurm-local.sh start's status, having told why when it cannot be used."""
    done = subprocess.run([SLURM_LOCAL, "start"], stderr=subprocess.PIPE, text=True)
    sys.stderr.write(done.stderr)
    return done.returncode, done.stderr.strip().splitlines()[-1:] or [""]


def main():
    reason = reason_to_skip()
    if reason:
        print("SKIPPED: " + reason)
        return SKIPPED
    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        faults = []
        if not daemon_processes():   # only where no daemon runs can a start fail at slurmd
            faults = failed_start_leaves_nothing(support.work_dir("slurm_failed_start"))
            print("failed start leaves nothing running ... %s" % (
                "not checked" if faults is None else "FAILED" if faults else "ok"))
            faults = faults or []
            for fault in faults:
                print("  " + fault)
        started, last_line = start_cluster()
        if started == 4:
            print("SKIPPED: this machine has its own /etc/slurm/slurm.conf; not replacing it")
            return SKIPPED if not faults else 1
        if started == 6:
            print("SKIPPED: this machine cannot run Slurm (%s)" % last_line[0])
            return SKIPPED if not faults else 1
        if started not in (0, 3, 5):
            print("FAILED: scripts/slurm-local.sh start ended with status %d: %s"
                  % (started, last_line[0]))
            return 1
        # 3: another cluster, 5: the one this script started earlier; both are left running.
        daemons = started_daemons() if started == 0 else {}
        SlurmSweepTest.start_status = started
        try:
            result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        finally:
            if started == 0:   # only what this test started
                subprocess.run([SLURM_LOCAL, "stop"])
    left = [name for name, pid in daemons.items() if os.path.exists("/proc/%d" % pid)]
    if left:
        print("FAILED: still running after stop: %s" % ", ".join(left))
    return 0 if result.wasSuccessful() and not left and not faults else 1


if __name__ == "__main__":
    sys.exit(main())
