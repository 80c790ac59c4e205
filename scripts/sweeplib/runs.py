"""Run directories: writing them, telling finished runs from the rest, and
the one-run worker script that both engines call."""
import os
import shlex

from . import output
from .template import SEED_FIELD, write_run_file

OUTPUT = "output.txt"      # the program's standard output
ERRORS = "stderr.txt"
TIME = "wall_seconds.txt"
WORKER = "run-one.sh"
PENDING = "pending.txt"


def read_output(directory, run):
    path = os.path.join(directory, run["dir"], OUTPUT)
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except FileNotFoundError:
        return None


def is_finished(directory, run):
    text = read_output(directory, run)
    return text is not None and output.is_complete(text)


def prepare(directory, manifest):
    """Writes every run's entrada.dat (unchanged ones are left alone)."""
    values_of = {c["id"]: c["values"] for c in manifest["configs"]}
    for run in manifest["runs"]:
        values = dict(manifest["base"])
        values.update(values_of[run["config"]])
        values[SEED_FIELD] = run["seed"]
        path = os.path.join(directory, run["dir"])
        os.makedirs(path, exist_ok=True)
        _write_if_changed(os.path.join(path, "entrada.dat"), write_run_file(values))


def _write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w") as f:
        f.write(text)


def write_pending(directory, manifest):
    """DIR/pending.txt: the runs still to do, one directory per line."""
    pending = [run["dir"] for run in manifest["runs"] if not is_finished(directory, run)]
    with open(os.path.join(directory, PENDING), "w") as f:
        f.write("".join(p + "\n" for p in pending))
    return pending


def write_worker(directory, manifest):
    """DIR/run-one.sh RUN_DIR: one run in its own directory, from scratch
    unless its output is complete. Plain sh, so that remote hosts and
    cluster nodes need nothing more than the program."""
    command = shlex.quote(manifest["program"])
    if manifest["cada"] is not None:
        command += " --cada %d" % manifest["cada"]
    script = """#!/bin/sh
# One run of the sweep in this directory: run-one.sh RUN_DIR (relative to it).
cd "$(dirname "$0")/$1" || exit 2
if tail -c 64 {out} 2>/dev/null | grep -qF '{banner}'; then
  exit 0  # finished before
fi
rm -f {out} {time}
start=$(date +%s%N)
{command} > {out} 2> {err}
status=$?
end=$(date +%s%N)
awk -v ns="$((end - start))" 'BEGIN {{ printf "%.3f\\n", ns / 1e9 }}' > {time}
# A completed run of the program ends with status 1.
if [ "$status" -eq 1 ]; then exit 0; fi
exit "$status"
""".format(out=OUTPUT, err=ERRORS, time=TIME, banner=output.BANNER, command=command)
    path = os.path.join(directory, WORKER)
    with open(path, "w") as f:
        f.write(script)
    os.chmod(path, 0o755)
    return path
