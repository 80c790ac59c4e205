"""The program a sweep runs: sweeplib/ee_ml.py for `sweep run`,
sweeplib/cmaes_run.py for `sweep run-cmaes`, told by sweep.json's kind."""
from . import cmaes_run, ee_ml


def of(manifest):
    return cmaes_run if manifest.get("kind") == cmaes_run.KIND else ee_ml
