"""Run directories: writing them, telling finished runs from the rest, and
the one-run worker script that both engines call."""
import os

from . import adapters, files, output

OUTPUT = "output.txt"      # the program's standard output
ERRORS = "stderr.txt"
TIME = "wall_seconds.txt"
RUN_INFO = "run_info.txt"   # start, host, user and system CPU seconds: KEY=VALUE lines
EXIT_STATUS = "exit_status.txt"   # the program's exit status, written when it ends
WORKER = "run-one.sh"
PENDING = "pending.txt"


def read_output(directory, run):
    path = os.path.join(directory, run["dir"], OUTPUT)
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except FileNotFoundError:
        return None


def is_finished(directory, run, adapter):
    """A whole output, and an exit status that says the run completed."""
    text = read_output(directory, run)
    return (text is not None and adapter.is_complete(text)
            and status_problem(os.path.join(directory, run["dir"]), adapter) is None)


def read_exit_status(folder):
    """The exit status the worker recorded: an int, '' when the file is
    there but unreadable as one, None when there is no file."""
    try:
        with open(os.path.join(folder, EXIT_STATUS)) as f:
            text = f.read().strip()
    except FileNotFoundError:
        return None
    return int(text) if text.isdigit() else ""


def status_problem(folder, adapter):
    """Why a run whose output is whole did not complete, judged by its exit
    status, or None when it did. A run without a recorded status but with
    its time was run by a worker older than the record: its output alone
    tells, as it did then."""
    status = read_exit_status(folder)
    if status is None:
        if os.path.exists(os.path.join(folder, TIME)):
            return None
        return "no exit status recorded: the run did not end"
    if status == adapter.COMPLETED_STATUS:
        return None
    if status == "":
        return "its exit status was not recorded whole"
    meaning = adapter.EXIT_STATUSES.get(status)
    if meaning is None and status > 128:
        meaning = "ended by signal %d" % (status - 128)
    return "exit status %d%s (a completed run ends with %d)" % (
        status, ": " + meaning if meaning else "", adapter.COMPLETED_STATUS)


def judged(result, folder, adapter):
    """A parsed result, made failed when the exit status says the run did
    not complete: a run whose output was partly lost (a full disk) still
    ends with the closing banner."""
    if result.status != "ok":
        return result
    problem = status_problem(folder, adapter)
    if problem is None:
        return result
    return output.RunResult("failed", message=problem)


def read_errors(directory, run):
    """The run's standard error, or '' if it has none (yet)."""
    try:
        with open(os.path.join(directory, run["dir"], ERRORS), encoding="latin-1") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def read_run_info(folder):
    try:
        with open(os.path.join(folder, RUN_INFO)) as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except FileNotFoundError:
        return {}


def has_started(directory, run):
    return os.path.isdir(os.path.join(directory, run["dir"]))


def prepare(directory, manifest):
    """Writes each configuration's file; a run's own directory (and its
    entrada.dat for ee_ml) are made by the worker when the run starts."""
    adapter = adapters.of(manifest)
    for config in manifest["configs"]:
        name, text = adapter.config_file(manifest, config)
        path = os.path.join(directory, "runs", config["id"])
        os.makedirs(path, exist_ok=True)
        _write_if_changed(os.path.join(path, name), text)


def _write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    files.replace_text(path, text)


def write_pending(directory, manifest):
    """DIR/pending.txt: the runs still to do, one directory per line."""
    adapter = adapters.of(manifest)
    pending = [run["dir"] for run in manifest["runs"] if not is_finished(directory, run, adapter)]
    files.replace_text(os.path.join(directory, PENDING), "".join(p + "\n" for p in pending))
    return pending


def write_worker(directory, manifest):
    """DIR/run-one.sh RUN_DIR: one run in its own directory, from scratch
    unless its output is complete. Plain sh, so that remote hosts and
    cluster nodes need nothing more than the program."""
    setup, command, finish = adapters.of(manifest).worker_steps(manifest)
    script = """#!/bin/sh
# One run of the sweep in this directory: run-one.sh RUN_DIR (relative to
# it, runs/CONFIG/seed-SEED). The run's directory is made when it starts.
cd "$(dirname "$0")" || exit 2
mkdir -p "$1" && cd "$1" || exit 2
# Finished before: a whole output and an exit status that says so (a run
# from before statuses were recorded: a whole output and its time).
finished() {{
  tail -c 64 {out} 2>/dev/null | grep -qF '{banner}' || return 1
  if [ -e {exit} ]; then [ "$(cat {exit})" = {completed} ]; else [ -e {time} ]; fi
}}
if finished; then
  exit 0
fi
rm -f {out} {time} {info} {exit}
{setup}started=$(date -u +%Y-%m-%dT%H:%M:%SZ)
start=$(date +%s%N)
{command} > {out} 2> {err}
status=$?
echo "$status" > {exit}
end=$(date +%s%N)
awk -v ns="$((end - start))" 'BEGIN {{ printf "%.3f\\n", ns / 1e9 }}' > {time}
# times: the shell's own CPU times, then its children's (the program's);
# not in a pipe, which would run it in a subshell that has no children.
times > {info}
awk -v host="$(uname -n)" -v started="$started" 'NR == 2 {{
  print "start=" started; print "host=" host
  print "user_seconds=" seconds($1); print "system_seconds=" seconds($2) }}
  function seconds(t,  m) {{ m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t)
    return sprintf("%.3f", m * 60 + t) }}' {info} > {info}.new && mv {info}.new {info}
{finish}""".format(out=OUTPUT, err=ERRORS, time=TIME, info=RUN_INFO, exit=EXIT_STATUS,
                  banner=adapters.of(manifest).BANNER,
                  completed=adapters.of(manifest).COMPLETED_STATUS, command=command, setup=setup,
                  finish=finish)
    path = os.path.join(directory, WORKER)
    files.replace_text(path, script, mode=0o755)
    return path
