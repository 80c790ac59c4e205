"""The two engines that run a sweep's pending runs: GNU parallel (local
cores, or hosts over ssh) and a Slurm job array."""
import hashlib
import os
import shlex
import subprocess
import sys
import time

from . import files
from .runs import OUTPUT, PENDING, WORKER

SBATCH = "sweep.sbatch"
JOBLOG = "joblog.txt"


class EngineError(RuntimeError):
    pass


def parallel_command(directory, jobs, sshlogin, progress_bar):
    # --quote: the paths are arguments, not shell text (they may hold spaces).
    # A resumed sweep adds to the log ("+"); a new one starts it with its header.
    joblog = os.path.join(directory, JOBLOG)
    command = ["parallel", "--quote", "--joblog",
               ("+" if os.path.exists(joblog) else "") + joblog]
    if progress_bar:
        command.append("--bar")
    if jobs:
        command += ["--jobs", str(jobs)]
    if sshlogin:
        command += ["--sshlogin", sshlogin]
    return command + ["sh", os.path.join(directory, WORKER), "{}",
                      "::::", os.path.join(directory, PENDING)]


def run_parallel(directory, jobs, sshlogin, lock_fd):
    """parallel's exit status counts the failed jobs; the runs' outputs tell
    which, so only a failure of parallel itself is an error here. parallel
    and its runs inherit the directory's lock (lock_fd)."""
    # The bar draws on the terminal; without one it only clutters logs.
    command = parallel_command(directory, jobs, sshlogin, sys.stderr.isatty())
    try:
        status = subprocess.run(command, pass_fds=(lock_fd,)).returncode
    except FileNotFoundError:
        raise EngineError("GNU parallel is not installed (Debian package 'parallel')")
    if status > 101:   # 1 to 101: that many (or more than 100) runs exited non-zero
        raise EngineError("GNU parallel ended with status %d" % status)


def job_name(directory):
    """The name of the directory's Slurm jobs, by which a live one is found
    (also when it was submitted by hand after --dry-run)."""
    return "sweep-" + hashlib.sha256(directory.encode("utf-8", "surrogateescape")).hexdigest()[:12]


def sbatch_quote(text):
    """sbatch reads an #SBATCH value in double quotes as one word, spaces and
    all; the sweep refuses control characters, and the quote and backslash
    are escaped."""
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def slurm_literal(path):
    """A path in which sbatch replaces nothing: it reads %j, %A, %a, ... in
    a log's name as the job's id and the like, and %% as one %."""
    return path.replace("%", "%%")


def log_folder(directory):
    return os.path.join(directory, "slurm")


# Slurm's default MaxArraySize: array indices go from 0 to 1000.
DEFAULT_MAX_ARRAY_SIZE = 1001


def max_array_size():
    """The cluster's MaxArraySize (scontrol show config), else Slurm's default."""
    try:
        done = subprocess.run(["scontrol", "show", "config"], capture_output=True, text=True,
                              timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return DEFAULT_MAX_ARRAY_SIZE
    for line in done.stdout.splitlines():
        key, _, value = line.partition("=")
        if key.strip() == "MaxArraySize" and value.strip().isdigit():
            return max(int(value.strip()), 1)
    return DEFAULT_MAX_ARRAY_SIZE


def plan_arrays(runs, per_task, array_size):
    """(runs per task, [(first task, tasks)] one entry per job array): by
    default as few runs per task as keep the tasks within one array."""
    if per_task is None:
        per_task = -(-runs // array_size)
    tasks = -(-runs // per_task)
    return per_task, [(first, min(array_size, tasks - first))
                      for first in range(0, tasks, array_size)]


def write_sbatch(directory, tasks, jobs, per_task=1):
    """DIR/sweep.sbatch: task i of an array runs per_task consecutive lines
    of DIR/pending.txt, from line (FIRST + i) * per_task + 1, where FIRST
    (the script's argument, 0 if none) is the array's first task."""
    throttle = "%%%d" % jobs if jobs else ""
    logs = log_folder(directory)
    os.makedirs(logs, exist_ok=True)
    script = """#!/bin/sh
#SBATCH --job-name={name}
#SBATCH --array=0-{last}{throttle}
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output={output}
# Task i runs {per_task} run(s) listed in pending.txt, one after another,
# from line (FIRST + i) * {per_task} + 1; FIRST is the argument (default 0).
task=$((${{1:-0}} + SLURM_ARRAY_TASK_ID))
first=$((task * {per_task} + 1))
runs=$(sed -n "${{first}},$((first + {per_task} - 1))p" {pending})
[ -n "$runs" ] || {{ echo "no run for task $task" >&2; exit 2; }}
status=0
for run in $runs; do
  sh {worker} "$run" || status=$?
done
exit "$status"
""".format(name=job_name(directory), last=tasks - 1, throttle=throttle, per_task=per_task,
           output=sbatch_quote(os.path.join(slurm_literal(logs), "%A_%a.out")),
           pending=shlex.quote(os.path.join(directory, PENDING)),
           worker=shlex.quote(os.path.join(directory, WORKER)))
    path = os.path.join(directory, SBATCH)
    files.replace_text(path, script)
    return path


def sbatch_commands(script, slurm_args, arrays, jobs):
    """One sbatch command per array; the first array is the script's own."""
    throttle = "%%%d" % jobs if jobs else ""
    commands = []
    for first, tasks in arrays:
        command = ["sbatch", "--parsable"] + shlex.split(slurm_args or "")
        if first:
            command += ["--array=0-%d%s" % (tasks - 1, throttle), script, str(first)]
        else:
            command.append(script)
        commands.append(command)
    return commands


def submit(command):
    """The job id of the submitted array."""
    try:
        done = subprocess.run(command, capture_output=True, text=True)
    except FileNotFoundError:
        raise EngineError("sbatch not found (Debian package 'slurm-client')")
    job = done.stdout.strip().split(";")[0]
    if done.returncode != 0 or not job:
        raise EngineError("sbatch refused the job: %s" % done.stderr.strip())
    return job


def live_job(directory, strict=True):
    """The id of a job of this directory still queued or running, or None
    (also where there is no Slurm to ask). strict: a queue that cannot be
    read is an error, not None."""
    try:
        done = subprocess.run(["squeue", "-h", "-n", job_name(directory), "-o", "%A"],
                              capture_output=True, text=True)
    except FileNotFoundError:
        return None
    if done.returncode != 0 and not strict:
        return None
    if done.returncode != 0:
        raise EngineError("squeue cannot tell whether a job of this sweep is still queued: %s"
                          % done.stderr.strip())
    jobs = done.stdout.split()
    return jobs[0] if jobs else None


def tasks_left(job):
    """Tasks of the job still in the queue; None if squeue could not tell."""
    done = subprocess.run(["squeue", "-h", "-r", "-j", job, "-o", "%i"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        # A job that has left the controller's memory is no longer known.
        return 0 if "Invalid job id" in done.stderr else None
    return len(done.stdout.split())


def wait_for(job):
    """Polls the queue, quickly at first, then every 10 s at most."""
    pause, shown = 0.2, None
    while True:
        left = tasks_left(job)
        if left == 0:
            return
        if left is not None and left != shown:
            print("Slurm job %s: %d tasks queued or running" % (job, left), flush=True)
            shown = left
        time.sleep(pause)
        pause = min(pause * 1.5, 10.0)


def started_tasks(directory, job):
    """The job's tasks that slurmd started: each writes its log when it starts."""
    try:
        names = os.listdir(log_folder(directory))
    except FileNotFoundError:
        return 0
    return sum(1 for name in names if name.startswith(job + "_"))


def job_state(job):
    """'JobState=... Reason=...' of a job the controller still knows, else None."""
    try:
        done = subprocess.run(["scontrol", "show", "job", job], capture_output=True, text=True,
                              timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    words = dict(w.split("=", 1) for w in done.stdout.split() if "=" in w)
    if "JobState" not in words:
        return None
    return "JobState=%s Reason=%s" % (words["JobState"], words.get("Reason", "None"))


def started_runs(directory, runs, since):
    """Whether a run was started since then: the worker makes its output
    afresh when it starts (a task's log may be elsewhere, by --slurm-args)."""
    for run in runs:
        try:
            if os.stat(os.path.join(directory, run, OUTPUT)).st_mtime >= since - 1:
                return True
        except FileNotFoundError:
            pass
    return False


def explain_no_start(directory, job, runs, since):
    """Says why an ended array ran nothing: its tasks never started, so its
    runs stay pending with no message of their own."""
    if started_tasks(directory, job) or started_runs(directory, runs, since):
        return
    state = job_state(job)
    print("sweep: Slurm job %s ended without starting any task%s; slurmd could not start them "
          "(the log folder %s must exist and be writable on the nodes, and the sweep's "
          "directory shared with them; slurmd's log on the node says more)"
          % (job, " (%s)" % state if state else "", log_folder(directory)),
          file=sys.stderr, flush=True)


def run_slurm(commands, directory, runs):
    """Submits the arrays, each after the one before has ended (so that
    --jobs holds across them), waits for them all, and says so of an array
    that started no task (runs: the pending runs' directories)."""
    jobs, since = [], time.time()
    try:
        for command in commands:
            if jobs:
                command = command[:2] + ["--dependency=afterany:%s" % jobs[-1]] + command[2:]
            jobs.append(submit(command))
            print("submitted Slurm job %s" % jobs[-1], flush=True)
        for job in jobs:
            wait_for(job)
            explain_no_start(directory, job, runs, since)
    except KeyboardInterrupt as e:
        # Submitting again now would run the same runs twice at once.
        listed = " ".join(jobs)
        print("sweep: no longer waiting; job %s goes on in the queue (scancel %s ends it); "
              "report once it has ended" % (listed, listed), file=sys.stderr)
        raise SystemExit(getattr(e, "status", 130))   # 143 for SIGTERM
