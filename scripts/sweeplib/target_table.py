"""targets.csv: a sweep's completed runs as runtimes to target fitness values,
and per configuration and target the success rate and expected running time."""
import csv
import os

from . import adapters, files, targets as fixed_target
from . import manifest as manifest_io

HEADER = ["target", "runs", "successes", "success_rate", "ert_evaluations"]


def config_runs(results, config_id, adapter):
    """The config's completed runs as fixed-target runs."""
    return [fixed_target.Run(adapter.run_trace(values, result), adapter.run_budget(values, result))
            for run, values, result in results
            if run["config"] == config_id and result.status == "ok"]


def chosen_targets(manifest, results, given):
    """The targets given, else the program's default: for ee_ml the ladder
    of decades that the runs span, for the suite its 51 targets."""
    if given:
        return given
    adapter = adapters.of(manifest)
    every = [r for c in manifest["configs"] for r in config_runs(results, c["id"], adapter)]
    return adapter.default_targets(every)


def _figure(value, form):
    if value is None:
        return ""   # no completed run: nothing to tell
    return "inf" if value == float("inf") else form % value


def rows(manifest, results, fields, tag, targets, below=None):
    adapter = adapters.of(manifest)
    for config in manifest["configs"]:
        runs = config_runs(results, config["id"], adapter)
        for target in targets:
            count, hits, rate, ert = fixed_target.statistics(runs, target)
            mark = [] if below is None else ["yes" if target in below else ""]
            yield (tag + [config["id"]] + [config["values"][f] for f in fields]
                   + [fixed_target.format_target(target), count, hits,
                      _figure(rate, "%.4f"), _figure(ert, "%.6e")] + mark)


def write(directory, manifest, results, given_targets, below=None):
    """Writes DIR/targets.csv and returns the targets it holds. below: the
    targets under the runs' stop target when they are allowed (a column
    then says which rows hold one), else None."""
    fields = manifest_io.varied_fields(manifest)
    # With --tag, every row starts with the experiment's name, as in the other tables.
    tag_column, tag = (["tag"], [manifest["tag"]]) if manifest.get("tag") else ([], [])
    targets = chosen_targets(manifest, results, given_targets)

    def write_table(f):
        writer = csv.writer(f, lineterminator="\n")
        mark = [] if below is None else ["below_stop"]
        writer.writerow(tag_column + ["config"] + fields + HEADER + mark)
        writer.writerows(rows(manifest, results, fields, tag, targets, below))
    files.replace_with(os.path.join(directory, "targets.csv"), write_table)
    return targets
