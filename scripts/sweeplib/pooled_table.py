"""pooled.csv and ranksum.csv: a sweep's completed runs pooled per
(algorithm, function, dimension) over instances and seeds, with the success
rate and the ERT at each target and their bootstrap intervals; and, where
two or more algorithms ran a function in a dimension, the rank-sum test
between each pair at each target, Bonferroni-corrected."""
import csv
import itertools
import math
import os

from . import adapters, files, stats
from . import targets as fixed_target

POOLED = "pooled.csv"
RANKSUM = "ranksum.csv"
POOLED_HEADER = ["algorithm", "function", "dimension", "target", "runs", "successes",
                 "success_rate", "success_rate_low", "success_rate_high", "ert_evaluations",
                 "ert_low", "ert_high"]
RANKSUM_HEADER = ["function", "dimension", "target", "algorithm_a", "algorithm_b", "runs_a",
                  "runs_b", "u_a", "z", "p", "tests", "p_bonferroni", "better"]
# A difference is called where the corrected p is below this.
SIGNIFICANCE = 0.05


def grouped_runs(manifest, results, adapter):
    """{(algorithm, function, dimension): [fixed-target runs]} of the
    completed runs, in the configurations' order."""
    config_of = {c["id"]: c for c in manifest["configs"]}
    groups = {}
    for run, values, result in results:
        if result.status != "ok":
            continue
        key = (adapter.ioh_algorithm(manifest, config_of[run["config"]]),
               adapter.function(values), int(adapter.dimension(values)))
        groups.setdefault(key, []).append(fixed_target.Run(
            adapter.run_trace(values, result), adapter.run_budget(values, result)))
    return groups


def _figure(value, form):
    if value is None:
        return ""
    return "inf" if value == math.inf else form % value


def pooled_rows(groups, targets, below):
    for (algorithm, function, dimension), runs in groups.items():
        for target in targets:
            attempts = fixed_target.runtimes(runs, target)
            count, hits, rate, ert = fixed_target.statistics(runs, target)
            key = "%s|%s|%d|%r" % (algorithm, function, dimension, target)
            rate_low, rate_high = stats.success_rate_interval(attempts, key)
            ert_low, ert_high = stats.ert_interval(attempts, key)
            yield ([algorithm, function, dimension, fixed_target.format_target(target), count,
                    hits] + [_figure(v, "%.4f") for v in (rate, rate_low, rate_high)]
                   + [_figure(v, "%.6e") for v in (ert, ert_low, ert_high)]
                   + _mark(target, below))


def _mark(target, below):
    """The below_stop cell, present only when targets below the stop are allowed."""
    if below is None:
        return []
    return ["yes" if target in below else ""]


def comparable(run, target):
    """A run's value in the rank-sum test, smaller better: a success by its
    runtime, ahead of every failure, and a failure by its final best value
    (COCO ranks unsuccessful runs by the best value they reached)."""
    runtime = run.runtime(target)
    if runtime is not None:
        return (0, runtime)
    return (1, run.trace[-1][1] if run.trace else math.inf)


def ranksum_rows(groups, targets, below):
    by_problem = {}
    for (algorithm, function, dimension), runs in groups.items():
        by_problem.setdefault((function, dimension), []).append((algorithm, runs))
    for (function, dimension), entries in by_problem.items():
        pairs = list(itertools.combinations(entries, 2))
        tests = len(pairs) * len(targets)   # every test of this function and dimension
        for target in targets:
            for (name_a, runs_a), (name_b, runs_b) in pairs:
                u, z, p = stats.rank_sum([comparable(r, target) for r in runs_a],
                                         [comparable(r, target) for r in runs_b])
                corrected = stats.bonferroni(p, tests)
                mean_u = len(runs_a) * len(runs_b) / 2
                better = "" if corrected >= SIGNIFICANCE else (name_a if u < mean_u else name_b)
                yield ([function, dimension, fixed_target.format_target(target), name_a, name_b,
                        len(runs_a), len(runs_b), "%g" % u, "%.4f" % z, "%.4g" % p, tests,
                        "%.4g" % corrected, better] + _mark(target, below))


def has_pairs(groups):
    problems = {}
    for _, function, dimension in groups:
        problems[(function, dimension)] = problems.get((function, dimension), 0) + 1
    return any(count > 1 for count in problems.values())


def _write(path, header, rows):
    def write(f):
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)
    files.replace_with(path, write)


def write(directory, manifest, results, targets, below=None):
    """Writes DIR/pooled.csv, and DIR/ranksum.csv where algorithms can be
    compared. below: the targets under the runs' stop target when they are
    allowed (then every row says whether its target is one), else None."""
    adapter = adapters.of(manifest)
    groups = grouped_runs(manifest, results, adapter)
    tag_column, tag = (["tag"], [manifest["tag"]]) if manifest.get("tag") else ([], [])
    mark = [] if below is None else ["below_stop"]
    _write(os.path.join(directory, POOLED), tag_column + POOLED_HEADER + mark,
           (tag + row for row in pooled_rows(groups, targets, below)))
    if has_pairs(groups):
        _write(os.path.join(directory, RANKSUM), tag_column + RANKSUM_HEADER + mark,
               (tag + row for row in ranksum_rows(groups, targets, below)))
