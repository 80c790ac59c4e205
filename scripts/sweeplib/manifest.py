"""DIR/sweep.json: what the sweep is (base, grid, seeds, program) and how it
was started, so that report and resume need nothing else."""
import hashlib
import json
import os
import subprocess

from .grid import run_dir
from .template import SEED_FIELD

MANIFEST = "sweep.json"


def program_version(program):
    """The git revision of the program's source tree, if it is in one."""
    try:
        out = subprocess.run(
            ["git", "-C", os.path.dirname(program) or ".", "describe", "--always", "--dirty"],
            capture_output=True, text=True, check=True)
        return out.stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def file_sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def build(base_file, base_values, settings, configs, seeds, cada, program, command):
    return {
        "base_file": os.path.abspath(base_file),
        # The base file's own seed is not used: --seeds gives every run's.
        "base": {k: v for k, v in base_values.items() if k != SEED_FIELD},
        "grid": [{"field": name, "values": values} for name, values in settings],
        "seeds": seeds,
        "cada": cada,
        "program": program,
        "program_sha256": file_sha256(program),
        "program_version": program_version(program),
        "command": command,
        "configs": [{"id": cid, "values": dict(assignment)} for cid, assignment in configs],
        "runs": [{"config": cid, "seed": seed, "dir": run_dir(cid, seed)}
                 for cid, _ in configs for seed in seeds],
    }


# What must agree for an existing directory to be resumed.
_EXPERIMENT_KEYS = ("base", "grid", "seeds", "cada", "program_sha256")


def mismatch(old, new):
    """The first key on which an existing sweep differs from the new one."""
    for key in _EXPERIMENT_KEYS:
        if old.get(key) != new.get(key):
            return key
    return None


def load(directory):
    with open(os.path.join(directory, MANIFEST)) as f:
        return json.load(f)


def save(directory, manifest):
    path = os.path.join(directory, MANIFEST)
    with open(path + ".tmp", "w") as f:
        json.dump(manifest, f, indent=2)
        f.write("\n")
    os.replace(path + ".tmp", path)


def varied_fields(manifest):
    return [entry["field"] for entry in manifest["grid"]]
