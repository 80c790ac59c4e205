"""A sweep's completed runs as the exports see them: who ran what (the
algorithm, the suite, the function and its number, the dimension, the
instance, the seed), a run id made of the instance and the seed, its
improvements and what it spent, in one stable order: the configurations'
(algorithm, function, dimension, instance), then the seeds."""
import os
import re

from . import adapters
from . import manifest as manifest_io
from . import report, suite_functions

_FOPT = re.compile(r"^Fopt = (\S+)$", re.M)
_BEST_POINT = re.compile(r"^Mejor Individuo:\n \((.*)\)$", re.M)


class ExportedRun:
    def __init__(self, **fields):
        self.__dict__.update(fields)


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


def suite_of(manifest):
    """project, bbob, or ee_ml for the sweeps of ee_ml."""
    if manifest.get("kind") != "cmaes_run":
        return "ee_ml"
    return manifest["base"].get("suite", "project")


def run_id(manifest, run, values):
    """Instance and seed, so that a run keeps its id when the sweep grows."""
    if suite_of(manifest) == "ee_ml":
        return str(run["seed"])
    return "i%d-s%d" % (values["instance"], run["seed"])


def _output(directory, run):
    path = os.path.join(directory, run["dir"], "output.txt")
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def _fopt_and_point(text):
    fopt = _FOPT.search(text)
    point = _BEST_POINT.search(text)
    return (float(fopt.group(1)) if fopt else 0.0,
            [float(v) for v in point.group(1).split(", ")] if point else [])


def exported_runs(directory):
    """[ExportedRun] of every completed run."""
    manifest = manifest_io.load(directory)
    adapter = adapters.of(manifest)
    suite = suite_of(manifest)
    config_of = {c["id"]: c for c in manifest["configs"]}
    out = []
    for run, values, result in report.collect(directory, manifest, live=False):
        if result.status != "ok":
            continue
        config = config_of[run["config"]]
        budget = adapter.run_budget(values, result)
        fopt, point = _fopt_and_point(_output(directory, run))
        function = adapter.function(values)
        out.append(ExportedRun(
            algorithm=adapter.ioh_algorithm(manifest, config), config=config["id"],
            algorithm_value=values.get("algorithm"),
            suite=suite, function=function,
            function_id=1 if suite == "ee_ml" else suite_functions.number(suite, function),
            dimension=int(adapter.dimension(values)), instance=int(values.get("instance", 1)),
            seed=run["seed"], run_id=run_id(manifest, run, values),
            rows=run_rows(adapter.run_trace(values, result), budget), evaluations=budget,
            best=float(result.best), best_evaluation=int(result.best_generation or 0),
            best_point=point, fopt=fopt))
    place = {c["id"]: k for k, c in enumerate(manifest["configs"])}
    # The configurations come algorithm first, then function, dimension and
    # instance; then the seeds.
    return manifest, sorted(out, key=lambda r: (place[r.config], r.seed))


def algorithm_info(manifest, algorithm_value):
    """The program and its version, and the settings every run shared."""
    versions = manifest.get("program_version", "")
    base = manifest.get("base", {})
    if manifest.get("kind") == "cmaes_run":
        program = os.path.basename(manifest["program"][algorithm_value][-1])
        return "%s %s; budget %s, sigma %s, box %s" % (
            program, versions[algorithm_value], base.get("budget"),
            base.get("sigma") or "default", base.get("box"))
    return "ee_ml %s" % versions
