"""DIR/sweep.json: what the sweep is (base, grid, seeds, program) and how it
was started, so that report and resume need nothing else."""
import hashlib
import json
import os
import shutil
import subprocess

from . import files
from .grid import run_dir
from .template import SEED_FIELD

MANIFEST = "sweep.json"


# Written beside the program by the build (PROGRAM.version), where git is
# not needed to read it.
VERSION_SUFFIX = ".version"


def recorded_version(program):
    try:
        with open(program + VERSION_SUFFIX) as f:
            return f.read().strip() or None
    except OSError:
        return None


def git_version(program):
    """The git revision of the program's source tree, if git can tell."""
    git = shutil.which("git")
    if git is None:
        return None
    try:
        out = subprocess.run([git, "-C", os.path.dirname(program) or ".", "describe", "--always",
                              "--dirty"], capture_output=True, text=True, check=True)
        return out.stdout.strip() or None
    except (OSError, subprocess.CalledProcessError):
        return None


def program_version(program):
    """The version the build recorded, else git's, else 'unknown'."""
    return recorded_version(program) or git_version(program) or "unknown"


def file_sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def build(base_file, base_values, settings, configs, seeds, cada, program, command, tag=None,
          links=()):
    """configs: (id, values) pairs, the linked fields' values included."""
    return {
        "tag": tag,
        "base_file": os.path.abspath(base_file),
        # The base file's own seed is not used: --seeds gives every run's.
        "base": {k: v for k, v in base_values.items() if k != SEED_FIELD},
        "grid": [{"field": name, "values": values} for name, values in settings],
        "links": [{"field": name, "expression": expression} for name, expression in links],
        "seeds": seeds,
        "cada": cada,
        "program": program,
        "program_sha256": file_sha256(program),
        "program_version": program_version(program),
        "command": command,
        "configs": [{"id": cid, "values": dict(values)} for cid, values in configs],
        "runs": [{"config": cid, "seed": seed, "dir": run_dir(cid, seed)}
                 for cid, _ in configs for seed in seeds],
    }


# What must agree for an existing directory to be resumed; its seeds and
# the values of its grid may grow.
_EXPERIMENT_KEYS = ("kind", "base", "links", "cada", "program_sha256")


def _same(key, old, new):
    before, after = old.get(key, [] if key == "links" else None), new.get(key)
    if isinstance(before, dict) and isinstance(after, dict):
        # run-cmaes: one program per algorithm; an algorithm may be added.
        return all(after.get(k) == v for k, v in before.items())
    return before == after


def mismatch(old, new):
    """Why an existing sweep cannot be resumed or grown into the new one
    (the key on which it differs), or None."""
    for key in _EXPERIMENT_KEYS:
        if not _same(key, old, new):
            return key
    if not set(old["seeds"]) <= set(new["seeds"]):
        return "seeds"
    old_grid, new_grid = old["grid"], new["grid"]
    if [g["field"] for g in old_grid] != [g["field"] for g in new_grid]:
        return "grid"
    for before, after in zip(old_grid, new_grid):
        if not set(before["values"]) <= set(after["values"]):
            return "grid"
    return None


def grows(old, new):
    """Whether the new sweep adds seeds or values to the old one."""
    return len(new["runs"]) > len(old["runs"])


def load(directory):
    with open(os.path.join(directory, MANIFEST)) as f:
        return json.load(f)


def save(directory, manifest):
    files.replace_text(os.path.join(directory, MANIFEST), json.dumps(manifest, indent=2) + "\n")


def config_values(manifest, config):
    """Every field's value for one configuration: the base, then its own."""
    values = dict(manifest["base"])
    values.update(config["values"])
    return values


def varied_fields(manifest):
    return [entry["field"] for entry in manifest["grid"]]
