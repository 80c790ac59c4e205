"""What the sweep knows of ee_ml: the fields of its configuration, how a run
is set up and started, how its output reads as tables, the evaluations a run
has made after some generations, its whole budget, and the function it
minimises. sweeplib/cmaes_run.py gives the same for the suite's programs."""
import os
import shlex

from . import grid, output
from . import targets as fixed_target
from .template import FIELD_NAMES, SEED_FIELD, write_run_file

NAME = "ee_ml"
KIND = "ee_ml"   # its sweep.json carries no kind: they were written before kinds
# The fields of a configuration, in the file's order (the seed is the run's).
CONFIG_FIELDS = [name for name in FIELD_NAMES if name != SEED_FIELD]
# What ee_ml minimises: the sum of squares of its n_x variables.
FUNCTION = "sphere"
X_AXES = ("evaluations", "generation")
ECDF_PANELS = "config"   # one ECDF curve per configuration, on one axes
STOP_TARGET = None       # every run goes through all its generations
PANEL_FIELDS = ()        # convergence.png: one axes, a line per configuration
POOLED_FIELDS = ()

parse = output.parse
is_complete = output.is_complete
BANNER = output.BANNER
# A completed run of ee_ml ends with status 1; the other statuses it
# documents for a run that printed its closing banner say it is incomplete.
COMPLETED_STATUS = 1
EXIT_STATUSES = {3: "its standard output could not all be written (a full disk, "
                    "a closed descriptor)"}


def evaluations(values, generation):
    """ee_ml evaluates the Landa children of each generation, and nothing else."""
    return int(generation) * values["Landa"]


def budget(values):
    """The evaluations of a whole run."""
    return evaluations(values, values["n_gen_ee"])


def run_budget(values, result):
    """What a completed run spent: every run goes through all its generations."""
    return budget(values)


def dimension(values):
    return values["n_x"]


def function(values):
    return FUNCTION


def progress_header(fields):
    return fields + ["seed", "generation", "evaluations", "best_fitness", "best_generation"]


def progress_cells(run, values, fields, entry):
    generation, best, best_generation = entry
    return ([values[f] for f in fields]
            + [run["seed"], generation, evaluations(values, generation), best, best_generation])


def final_header():
    return CONFIG_FIELDS + ["seed", "seed_used", "status", "best_fitness", "best_generation",
                            "evaluations", "message", "warnings", "program", "program_version"]


def final_cells(manifest, run, values, result):
    total = budget(values) if result.status == "ok" else ""
    return ([values[f] for f in CONFIG_FIELDS]
            + [run["seed"], grid.seed_used(run["seed"]), result.status, result.best or "",
               result.best_generation or "", total, result.message, result.warnings]
            + program_cells(manifest))


def program_cells(manifest):
    return [os.path.basename(manifest["program"]), manifest["program_version"] or "unknown"]


def run_trace(values, result):
    """[(evaluations, best so far)] of one completed run, in order: each best
    at the end of the generation that found it, as its progress lines and
    final report tell. Generation 0 (no run at all) has evaluated nothing,
    and its fitness is only ee_ml's starting sentinel."""
    points = [(int(p[2]), float(p[1])) for p in result.progress]
    points.append((int(result.best_generation), float(result.best)))
    return sorted({(evaluations(values, g), best) for g, best in points if g > 0})


def curve_points(values, result, x):
    """(x position, best so far) of each progress line, for convergence.png."""
    return [(evaluations(values, generation) if x == "evaluations" else int(generation),
             float(best)) for generation, best, _ in result.progress]


default_targets = fixed_target.default_targets


def ioh_algorithm(manifest, config):
    """ee_ml and the configuration, with the tag in front when there is one."""
    name = "%s %s" % (NAME, config["id"])
    return "%s %s" % (manifest["tag"], name) if manifest.get("tag") else name


def ioh_run(manifest, run, values):
    return run["seed"]


def refusals(manifest):
    from . import precheck
    return precheck.refusals(manifest)


def program_shown(manifest):
    """The program's name in the line that lists refusals."""
    return os.path.basename(manifest["program"])


# runs/CONFIG/config.dat: the configuration's entrada.dat up to its seed line.
CONFIG_FILE = "config.dat"


def config_file(manifest, config):
    values = dict(manifest["base"])
    values.update(config["values"])
    values[SEED_FIELD] = ""
    text = write_run_file(values)
    return CONFIG_FILE, text[:text.rindex(SEED_FIELD)]


def worker_steps(manifest):
    """(setup, command, finish) of run-one.sh: the run's entrada.dat is its
    configuration's with the seed line added."""
    setup = '{ cat ../%s && echo "%s = ${1##*/seed-}"; } > entrada.dat || exit 2\n' % (
        CONFIG_FILE, SEED_FIELD)
    command = shlex.quote(manifest["program"])
    if manifest["cada"] is not None:
        command += " --cada %d" % manifest["cada"]
    finish = ('# A completed run of the program ends with status 1.\n'
              'if [ "$status" -eq 1 ]; then exit 0; fi\nexit "$status"\n')
    return setup, command, finish
