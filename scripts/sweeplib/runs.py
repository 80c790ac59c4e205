"""Run directories: writing them, telling finished runs from the rest, and
the one-run worker script that both engines call."""
import os

from . import adapters, files

OUTPUT = "output.txt"      # the program's standard output
ERRORS = "stderr.txt"
TIME = "wall_seconds.txt"
RUN_INFO = "run_info.txt"   # start, host, user and system CPU seconds: KEY=VALUE lines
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
    text = read_output(directory, run)
    return text is not None and adapter.is_complete(text)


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
if tail -c 64 {out} 2>/dev/null | grep -qF '{banner}'; then
  exit 0  # finished before
fi
rm -f {out} {time} {info}
{setup}started=$(date -u +%Y-%m-%dT%H:%M:%SZ)
start=$(date +%s%N)
{command} > {out} 2> {err}
status=$?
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
{finish}""".format(out=OUTPUT, err=ERRORS, time=TIME, info=RUN_INFO,
                  banner=adapters.of(manifest).BANNER, command=command, setup=setup,
                  finish=finish)
    path = os.path.join(directory, WORKER)
    files.replace_text(path, script, mode=0o755)
    return path
