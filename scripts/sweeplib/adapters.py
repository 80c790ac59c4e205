"""The programs a sweep can run, each described by one adapter module that
provides the names of ProgramAdapter, found by sweep.json's kind. The
generic code (runs, report, tables, plots, exports) asks an adapter and
nothing else about the program; a new program is one new module named in
PROGRAMS (and the command of scripts/sweep that builds its manifest)."""
import importlib
from typing import Any, Callable, Dict, List, Optional, Protocol, Sequence, Tuple, \
    runtime_checkable


@runtime_checkable
class ProgramAdapter(Protocol):
    """What the generic code asks of a program's adapter module. values: every
    field of a run's configuration; result: its parsed output.RunResult;
    run: its entry in sweep.json's runs; entry: one parsed progress line."""

    KIND: str                  # sweep.json's "kind" of its sweeps
    NAME: str                  # the program's name in messages
    X_AXES: Tuple[str, ...]    # what convergence.png can count along its x axis
    BANNER: str                # the last line of a completed run's output
    COMPLETED_STATUS: int      # the exit status of a completed run
    EXIT_STATUSES: Dict[int, str]   # the meaning of the other statuses it documents
    ECDF_PANELS: str           # ecdf.png: "config" (a curve each) or "dimension" (a panel each)
    STOP_TARGET: Optional[float]   # the value at which a run stops, None if it never does
    PANEL_FIELDS: Tuple[str, ...]   # convergence.png: a panel per value of these (none: one axes)
    POOLED_FIELDS: Tuple[str, ...]  # and the fields its lines pool over (as instances)

    parse: Callable[[Optional[str]], Any]        # the whole output -> RunResult
    is_complete: Callable[[str], bool]           # the output ends as a completed run's

    def run_budget(self, values, result) -> int:
        """The evaluations a completed run spent."""

    def dimension(self, values) -> int:
        """The number of variables."""

    def function(self, values) -> str:
        """The name of the function minimised."""

    def progress_header(self, fields) -> List[str]:
        """progress.csv's columns after config (fields: the varied ones)."""

    def progress_cells(self, run, values, fields, entry) -> List[Any]:
        """One progress.csv row after config."""

    def final_header(self) -> List[str]:
        """final.csv's columns after config."""

    def final_cells(self, manifest, run, values, result) -> List[Any]:
        """One final.csv row after config."""

    def run_trace(self, values, result) -> List[Tuple[int, float]]:
        """[(evaluations, best so far)] of a completed run, in order."""

    def curve_points(self, values, result, x) -> List[Tuple[int, float]]:
        """(x position, best so far) points of convergence.png."""

    def default_targets(self, runs) -> List[float]:
        """The targets without --targets, given every fixed-target run."""

    def ioh_algorithm(self, manifest, config) -> str:
        """The algorithm's name in the exports."""

    def ioh_run(self, manifest, run, values) -> Any:
        """The run's id in the exports."""

    def refusals(self, manifest) -> List[Tuple[str, str]]:
        """[(config id, the program's message)] of the configurations it refuses."""

    def program_shown(self, manifest) -> str:
        """The program's name in the line that lists refusals."""

    def config_file(self, manifest, config) -> Tuple[str, str]:
        """(name, text) of the file in runs/CONFIG/ that the worker reads."""

    def worker_steps(self, manifest) -> Tuple[str, str, str]:
        """(setup, command, finish) shell text of run-one.sh."""


# The adapter modules of sweeplib, by the kind each declares.
PROGRAMS = ("ee_ml", "cmaes_run")
# Sweeps of ee_ml were written before kinds: their sweep.json has none.
KIND_OF_UNMARKED = "ee_ml"


class UnknownKind(ValueError):
    pass


def registry():
    """{kind: adapter module} of every program in PROGRAMS."""
    found = {}
    for name in PROGRAMS:
        module = importlib.import_module("." + name, __package__)
        found[module.KIND] = module
    return found


def missing_names(module) -> Sequence[str]:
    """The names of ProgramAdapter that a module does not provide."""
    wanted = set(ProgramAdapter.__annotations__) | {
        n for n in vars(ProgramAdapter) if not n.startswith("_")}
    return sorted(n for n in wanted if not hasattr(module, n))


def of(manifest):
    """The adapter of a sweep, told by its manifest's kind."""
    kind = manifest.get("kind") or KIND_OF_UNMARKED
    programs = registry()
    if kind not in programs:
        raise UnknownKind("sweep.json names the program kind %r, which this sweep does not "
                          "know (it knows %s)" % (kind, ", ".join(sorted(programs))))
    return programs[kind]
