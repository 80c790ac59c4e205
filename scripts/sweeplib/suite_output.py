"""What one run of cmaes_run (or a peer, pagmo_run or deap_run.py) printed:
its progress lines (an evaluation that improved the best so far, the value,
the search), its final report, and whether it completed or failed."""
import re

from .output import RunResult

BANNER = "*****  FIN DEL PROGRAMA CMA-ES *******"
_PROGRESS = re.compile(r"^ Evaluaciones: (\d+)\. Mejor Individuo: (\S+)\. Busqueda: (\d+)$", re.M)
_FINAL = re.compile(r"^Fitness: (\S+)\. Evaluacion Mejor: (\d+)\n"
                    r"Evaluaciones: (\d+)\. Busquedas: (\d+)$", re.M)


def is_complete(text):
    return text.rstrip("\n").endswith(BANNER)


def parse(text):
    """A RunResult: progress holds (evaluations, best so far, search) texts,
    best_generation the evaluation that found the best; spent and searches
    come from the final report."""
    if text is None:
        return RunResult("failed", message="no output")
    if not text.strip():
        return RunResult("failed", message="empty output")
    if not is_complete(text):
        return RunResult("failed", message="output ends before the closing banner")
    final = _FINAL.search(text)
    if not final:
        return RunResult("failed", message="closing banner without a final report")
    result = RunResult("ok", _PROGRESS.findall(text), final.group(1), final.group(2))
    result.spent, result.searches = final.group(3), final.group(4)
    return result
