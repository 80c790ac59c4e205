"""Tidy tables of a sweep from its runs' outputs: progress.csv, final.csv,
summary.csv (also printed) and times.csv."""
import csv
import os

from . import adapters, files, output, stats
from . import manifest as manifest_io
from .runs import TIME, has_started, judged, read_errors, read_output, read_run_info


def _write_csv(path, header, rows):
    def write(f):
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)
    files.replace_with(path, write)


def _format(value):
    return "%.6e" % value


def run_result(directory, run, live, adapter):
    """A run's result; 'pending' for one not started yet, or not finished
    while the sweep still runs (live)."""
    if not has_started(directory, run):
        return output.RunResult("pending", message="not started")
    result = judged(adapter.parse(read_output(directory, run)),
                    os.path.join(directory, run["dir"]), adapter)
    if live and result.status == "failed":
        return output.RunResult("pending", message="not finished")
    result.warnings = warnings(read_errors(directory, run), result.status)
    return result


# The shell's note that the program ended by abort(), which is how ee_ml
# ends after a refusal: not a warning of the program's.
_REFUSAL_ABORT = ("Aborted", "Aborted (core dumped)")


def warnings(errors, status):
    """The program's standard error on one line, its lines joined by ' | '."""
    lines = [line.strip() for line in errors.splitlines() if line.strip()]
    if status == "refused" and lines and lines[-1] in _REFUSAL_ABORT:
        lines.pop()
    return " | ".join(lines)


def collect(directory, manifest, live):
    """[(run, every field's value for its configuration, RunResult)] in the
    manifest's order."""
    adapter = adapters.of(manifest)
    values_of = {c["id"]: manifest_io.config_values(manifest, c) for c in manifest["configs"]}
    return [(run, values_of[run["config"]], run_result(directory, run, live, adapter))
            for run in manifest["runs"]]


def progress_rows(results, fields, tag, adapter):
    for run, values, result in results:
        if result.status == "ok":
            for entry in result.progress:
                yield tag + [run["config"]] + adapter.progress_cells(run, values, fields, entry)


def final_rows(results, manifest, tag):
    adapter = adapters.of(manifest)
    for run, values, result in results:
        yield tag + [run["config"]] + adapter.final_cells(manifest, run, values, result)


def summary_rows(manifest, results, fields, tag):
    for config in manifest["configs"]:
        mine = [r for run, _, r in results if run["config"] == config["id"]]
        finals = [float(r.best) for r in mine if r.status == "ok"]
        summary = stats.summarise(finals)
        figures = ([_format(summary[k]) for k in ("median", "q1", "q3", "best", "worst")]
                   if summary else [""] * 5)
        yield (tag + [config["id"]] + [config["values"][f] for f in fields]
               + [len(mine), len(finals)] + figures)


def _read_stripped(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


TIME_COLUMNS = ["wall_seconds", "user_seconds", "system_seconds", "host", "start"]


def time_rows(directory, manifest, tag):
    for run in manifest["runs"]:
        folder = os.path.join(directory, run["dir"])
        info = read_run_info(folder)
        yield (tag + [run["config"], run["seed"], _read_stripped(os.path.join(folder, TIME))]
               + [info.get(k, "") for k in TIME_COLUMNS[1:]])


def print_table(header, rows):
    cells = [header] + [[str(c) for c in row] for row in rows]
    widths = [max(len(row[i]) for row in cells) for i in range(len(header))]
    for row in cells:
        print("  ".join(c.rjust(w) if i else c.ljust(w)
                        for i, (c, w) in enumerate(zip(row, widths))).rstrip())


def print_refusals(results):
    seen = set()
    for run, _, result in results:
        if result.status != "ok" and (run["config"], result.message) not in seen:
            seen.add((run["config"], result.message))
            print("%s: %s (%s)" % (run["config"], result.status, result.message))


def write(directory, live):
    """Writes the tables and returns (manifest, results, summary header,
    summary rows); live: the sweep's runs may still be going on."""
    manifest = manifest_io.load(directory)
    fields = manifest_io.varied_fields(manifest)
    results = collect(directory, manifest, live)
    # With --tag, every row of every table starts with the experiment's name.
    tag_column, tag = (["tag"], [manifest["tag"]]) if manifest.get("tag") else ([], [])
    adapter = adapters.of(manifest)
    _write_csv(os.path.join(directory, "progress.csv"),
               tag_column + ["config"] + adapter.progress_header(fields),
               progress_rows(results, fields, tag, adapter))
    _write_csv(os.path.join(directory, "final.csv"),
               tag_column + ["config"] + adapter.final_header(),
               final_rows(results, manifest, tag))
    summary_header = (tag_column + ["config"] + fields
                      + ["runs", "ok", "median", "q1", "q3", "best", "worst"])
    summary = list(summary_rows(manifest, results, fields, tag))
    _write_csv(os.path.join(directory, "summary.csv"), summary_header, summary)
    _write_csv(os.path.join(directory, "times.csv"), tag_column + ["config", "seed"]
               + TIME_COLUMNS, time_rows(directory, manifest, tag))
    return manifest, results, summary_header, summary
