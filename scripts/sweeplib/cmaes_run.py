"""What the sweep knows of cmaes_run and its peers (pagmo_run, deap_run.py):
the fields of a configuration, the command of a run, how its output reads as
tables, what a completed run spent, and how its version is found. The
counterpart of sweeplib/ee_ml.py for `sweep run-cmaes`."""
import os
import shlex

from . import suite_output

# The cmaes package's algorithms and the restarts cmaes_package_run.py gives each.
PACKAGE_RESTARTS = {"cmaes": "plain", "cmaes-ipop": "ipop", "cmaes-bipop": "bipop"}
# The library's variants: cmaes_run with the restarts of its driver.
LIBRARY_RESTARTS = {"project-ipop": "ipop", "project-bipop": "bipop"}

NAME = "cmaes_run"
KIND = "cmaes_run"   # sweep.json's "kind" for these sweeps (ee_ml's have none)
CONFIG_FIELDS = ["algorithm", "function", "dim", "instance", "budget", "sigma", "box"]
# The progress lines count evaluations; there are no generations.
X_AXES = ("evaluations",)
ECDF_PANELS = "dimension"   # one ECDF panel per dimension, a curve per algorithm
STOP_TARGET = 1e-8   # the programs' default target, at which a run ends
# convergence.png: a panel per (function, dimension), a line per algorithm
# over its instances and seeds.
PANEL_FIELDS = ("function", "dim")
POOLED_FIELDS = ("instance",)

parse = suite_output.parse
is_complete = suite_output.is_complete
BANNER = suite_output.BANNER
COMPLETED_STATUS = 0
EXIT_STATUSES = {1: "the search failed", 2: "the command line was refused"}

# 10^2 down to 10^-8 in steps of 10^0.2: the usual suite's 51 targets.
SUITE_TARGETS = [10.0 ** (2 - 0.2 * k) for k in range(51)]


def run_budget(values, result):
    """The evaluations a completed run spent: the budget, or fewer when it
    met the programs' target (1e-8) first."""
    return int(result.spent)


def dimension(values):
    return values["dim"]


def function(values):
    return values["function"]


def progress_header(fields):
    return CONFIG_FIELDS + ["seed", "evaluations", "best_fitness", "search"]


def progress_cells(run, values, fields, entry):
    evaluations, best, search = entry
    return [values[f] for f in CONFIG_FIELDS] + [run["seed"], evaluations, best, search]


def final_header():
    return CONFIG_FIELDS + ["seed", "seed_used", "status", "best_fitness", "best_evaluation",
                            "evaluations", "searches", "message", "warnings", "program",
                            "program_version"]


def final_cells(manifest, run, values, result):
    ok = result.status == "ok"
    return ([values[f] for f in CONFIG_FIELDS]
            + [run["seed"], run["seed"], result.status, result.best or "",
               result.best_generation or "", result.spent if ok else "",
               result.searches if ok else "", result.message, result.warnings]
            + program_cells(manifest, values))


def program_cells(manifest, values):
    algorithm = values["algorithm"]
    return [os.path.basename(manifest["program"][algorithm][-1]),
            manifest["program_version"][algorithm]]


def run_trace(values, result):
    """[(evaluations, best so far)]: every improvement is a progress line."""
    return [(int(e), float(b)) for e, b, _ in result.progress]


# Points per decade of evaluations at which convergence.png reads each run.
CURVE_STEPS = 10


def curve_points(values, result, x):
    """Each run's best so far on one ladder of evaluations (10^(k/10) up to
    what it spent), so that the median over runs is taken at equal budgets."""
    trace, spent = run_trace(values, result), int(result.spent)
    points, k, shown = [], 0, 0
    while True:
        position = max(1, int(round(10 ** (k / CURVE_STEPS))))
        if position > spent:
            break
        k += 1
        if position == shown:
            continue
        shown = position
        best = [b for e, b in trace if e <= position]
        if best:
            points.append((position, best[-1]))
    return points


def default_targets(runs):
    return SUITE_TARGETS


def ioh_algorithm(manifest, config):
    """The algorithm, with the tag in front when there is one."""
    name = config["values"]["algorithm"]
    return "%s %s" % (manifest["tag"], name) if manifest.get("tag") else name


def ioh_run(manifest, run, values):
    """The instance and the seed, i2-s3: a run keeps its id when the sweep grows."""
    return "i%d-s%d" % (values["instance"], run["seed"])


def refusals(manifest):
    """Every option was checked by the sweep itself before the manifest."""
    return []


def program_shown(manifest):
    return NAME


def config_file(manifest, config):
    """runs/CONFIG/config.sh SEED: the configuration's command, run by the worker."""
    values = config["values"]
    command = list(manifest["program"][values["algorithm"]]) + [
        "--function", values["function"], "--dim", str(values["dim"]),
        "--instance", str(values["instance"]), "--budget", str(values["budget"]),
        "--box=" + values["box"]]
    if manifest["base"]["sigma"] is not None:
        command += ["--sigma", values["sigma"]]
    if manifest["base"].get("suite", "project") != "project":
        command += ["--suite", manifest["base"]["suite"]]
    restarts = dict(PACKAGE_RESTARTS, **LIBRARY_RESTARTS).get(values["algorithm"])
    if restarts:
        command += ["--restarts", restarts]
    return "config.sh", ("#!/bin/sh\n# This configuration's run: config.sh SEED\n"
                         "exec %s --seed \"$1\"\n" % " ".join(shlex.quote(a) for a in command))


def worker_steps(manifest):
    """(setup, command, finish) of run-one.sh: the run's own command file
    is its configuration's, given the seed."""
    return "", 'sh ../config.sh "${1##*/seed-}"', 'exit "$status"\n'
