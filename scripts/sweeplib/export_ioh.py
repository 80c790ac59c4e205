"""`sweep export --ioh OUT`: IOHexperimenter's files, which IOHanalyzer
loads. One folder per algorithm; in it, per function,
IOHprofiler_f<id>_<name>.json (the suite, the function's id and name,
minimising, the algorithm's name and info, and per dimension the data file
and each run's instance, evaluations and best) and
data_f<id>_<name>/IOHprofiler_f<id>_DIM<n>.dat, one block per run headed
"evaluations raw_y": every improvement of the best so far (raw_y is
f - f_opt, as the sweep's tables hold it), then the run's last evaluation."""
import json
import os
import re

from . import files, suite_functions
from .export_runs import algorithm_info, exported_runs

# The version of IOHexperimenter's format these files follow.
FORMAT_VERSION = "0.3.2"
SUITE_NAMES = {"bbob": "BBOB", "project": "project", "ee_ml": "ee_ml"}


def folder_name(algorithm):
    """A folder for the algorithm's files: its name with anything but
    letters, digits, dot, dash and underscore made an underscore."""
    return re.sub(r"[^A-Za-z0-9._-]", "_", algorithm)


def function_label(run):
    return "sphere" if run.suite == "ee_ml" else suite_functions.ioh_name(run.suite, run.function)


def dat_block(run):
    return "evaluations raw_y\n" + "".join("%d %s\n" % (e, "%.6e" % y) for e, y in run.rows)


def run_entry(run):
    return {"instance": run.instance, "evals": run.evaluations,
            "best": {"evals": run.best_evaluation, "y": run.best, "x": run.best_point}}


def group(runs, key):
    out = {}
    for run in runs:
        out.setdefault(key(run), []).append(run)
    return out


def write_function(folder, manifest, runs):
    first = runs[0]
    label = "f%d_%s" % (first.function_id, function_label(first))
    data_dir = "data_" + label
    os.makedirs(os.path.join(folder, data_dir), exist_ok=True)
    scenarios = []
    for dimension, mine in sorted(group(runs, lambda r: r.dimension).items()):
        path = "%s/IOHprofiler_f%d_DIM%d.dat" % (data_dir, first.function_id, dimension)
        files.replace_with(os.path.join(folder, path),
                           lambda f, mine=mine: f.write("".join(dat_block(r) for r in mine)))
        scenarios.append({"dimension": dimension, "path": path,
                          "runs": [run_entry(r) for r in mine]})
    meta = {"version": FORMAT_VERSION, "suite": SUITE_NAMES[first.suite],
            "function_id": first.function_id, "function_name": function_label(first),
            "maximization": False,
            "algorithm": {"name": first.algorithm,
                          "info": algorithm_info(manifest, first.algorithm_value)},
            "attributes": ["evaluations", "raw_y"], "scenarios": scenarios}
    files.replace_with(os.path.join(folder, "IOHprofiler_%s.json" % label),
                       lambda f: f.write(json.dumps(meta, indent=2) + "\n"))


def write_ioh(directory, out):
    """Writes the files; returns the folders made, one per algorithm."""
    manifest, runs = exported_runs(directory)
    folders = []
    for algorithm, mine in group(runs, lambda r: r.algorithm).items():
        folder = os.path.join(out, folder_name(algorithm))
        os.makedirs(folder, exist_ok=True)
        for _, theirs in sorted(group(mine, lambda r: r.function_id).items()):
            write_function(folder, manifest, theirs)
        folders.append(folder)
    return folders
