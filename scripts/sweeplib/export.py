"""A sweep's runs in another tool's format: IOHanalyzer's CSV layout (one
row per improvement of each run and one at its whole budget: algorithm,
function, dimension, run, evaluations, best-so-far)."""
import csv
import os

from . import adapters, files
from . import manifest as manifest_io
from . import report

IOH_FILE = "runs.csv"
IOH_HEADER = ["algorithm", "function", "dimension", "run", "evaluations", "best-so-far"]


def algorithm_name(manifest, config):
    """The program's name for the configuration's runs (for ee_ml: ee_ml and
    the configuration), with the tag in front when there is one."""
    return adapters.of(manifest).ioh_algorithm(manifest, config)


def run_rows(trace, budget):
    """(evaluations, best so far) rows of one run: each improvement, then the
    run's whole budget with its final best, so that a reader knows how long
    an unsuccessful run went on (IOHanalyzer's ERT counts it)."""
    rows, shown = [], None
    for evaluations, best in trace:
        if best != shown:
            rows.append((evaluations, best))
            shown = best
    if rows and rows[-1][0] < budget:
        rows.append((budget, rows[-1][1]))
    return rows


def ioh_rows(manifest, results):
    adapter = adapters.of(manifest)
    for config in manifest["configs"]:
        for run, values, result in results:
            if run["config"] != config["id"] or result.status != "ok":
                continue
            budget = adapter.run_budget(values, result)
            for evaluations, best in run_rows(adapter.run_trace(values, result), budget):
                yield [algorithm_name(manifest, config), adapter.function(values),
                       adapter.dimension(values), adapter.ioh_run(manifest, run, values),
                       evaluations, "%.6e" % best]


def write_ioh(directory, out):
    manifest = manifest_io.load(directory)
    results = report.collect(directory, manifest, live=False)
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, IOH_FILE)

    def write(f):
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(IOH_HEADER)
        writer.writerows(ioh_rows(manifest, results))
    files.replace_with(path, write)
    return path
