"""A sweep's runs in other tools' formats: `--ioh-csv`, one CSV file in the
column order of IOHanalyzer's custom-CSV reader (evaluations, best-so-far,
function, algorithm, dimension, run: the order of read_pure_csv's
arguments); `--ioh`, IOHexperimenter's files (export_ioh.py); `--coco`,
COCO's (export_coco.py)."""
import csv
import os

from . import adapters, files
from . import manifest as manifest_io
from . import report
from .export_runs import run_rows  # noqa: F401 (the rows every export writes)

IOH_FILE = "runs.csv"
IOH_HEADER = ["evaluations", "best-so-far", "function", "algorithm", "dimension", "run"]


def algorithm_name(manifest, config):
    """The program's name for the configuration's runs (for ee_ml: ee_ml and
    the configuration), with the tag in front when there is one."""
    return adapters.of(manifest).ioh_algorithm(manifest, config)


def ioh_rows(manifest, results):
    adapter = adapters.of(manifest)
    for config in manifest["configs"]:
        for run, values, result in results:
            if run["config"] != config["id"] or result.status != "ok":
                continue
            budget = adapter.run_budget(values, result)
            for evaluations, best in run_rows(adapter.run_trace(values, result), budget):
                yield [evaluations, "%.6e" % best, adapter.function(values),
                       algorithm_name(manifest, config), adapter.dimension(values),
                       adapter.ioh_run(manifest, run, values)]


def write_ioh_csv(directory, out):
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
