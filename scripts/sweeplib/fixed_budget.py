"""fixed_budget.csv: the fixed-budget view of a sweep, per (algorithm,
function, dimension) pooled over instances and seeds: at budgets of 1, 10,
100, ... evaluations (and the largest any run spent), the median and the
quartiles of the runs' best values so far, each run's last value carried
forward once it has stopped, from the first budget at which every run has
a value."""
import bisect
import csv
import os

from . import adapters, files, pooled_table, stats

FIXED_BUDGET = "fixed_budget.csv"
HEADER = ["algorithm", "function", "dimension", "budget", "runs", "median", "q1", "q3"]


def budgets(runs):
    """The decades of evaluations from the first at which every run has a
    value, up to the largest any run spent, and that one."""
    start = max(run.trace[0][0] for run in runs)
    last = max(run.budget for run in runs)
    ladder, value = [], 1
    while value <= last:
        if value >= start:
            ladder.append(value)
        value *= 10
    return ladder + ([last] if not ladder or ladder[-1] != last else [])


def best_at(run, budget):
    """The run's best so far after budget evaluations."""
    index = bisect.bisect_right([e for e, _ in run.trace], budget)
    return run.trace[index - 1][1]


def rows(groups):
    for (algorithm, function, dimension), runs in groups.items():
        runs = [run for run in runs if run.trace]
        if not runs:
            continue
        for budget in budgets(runs):
            summary = stats.summarise([best_at(run, budget) for run in runs])
            yield [algorithm, function, dimension, budget, len(runs)] + [
                "%.6e" % summary[k] for k in ("median", "q1", "q3")]


def write(directory, manifest, results):
    groups = pooled_table.grouped_runs(manifest, results, adapters.of(manifest))
    tag_column, tag = (["tag"], [manifest["tag"]]) if manifest.get("tag") else ([], [])

    def write_table(f):
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(tag_column + HEADER)
        writer.writerows(tag + row for row in rows(groups))
    files.replace_with(os.path.join(directory, FIXED_BUDGET), write_table)
