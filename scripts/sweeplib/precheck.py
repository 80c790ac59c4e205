"""Every configuration checked before anything runs: ee_ml is given each
one with no generations (and the sweep's first seed), which makes it check
the file and stop at once; its refusals are listed before the runs start."""
import os
import subprocess
import tempfile

from . import adapters
from . import manifest as manifest_io
from . import output
from .template import SEED_FIELD, write_run_file

CHECK_SECONDS = 60


def check_config(program, values, seed):
    """ee_ml's refusal of one configuration, or None if it takes it."""
    values = dict(values)
    if values["n_gen_ee"] > 0:   # a negative count is left for ee_ml to refuse
        values["n_gen_ee"] = 0
    values[SEED_FIELD] = seed
    with tempfile.TemporaryDirectory(prefix="sweep-check-") as folder:
        with open(os.path.join(folder, "entrada.dat"), "w") as f:
            f.write(write_run_file(values))
        try:
            done = subprocess.run([program], cwd=folder, capture_output=True,
                                  timeout=CHECK_SECONDS)
        except (subprocess.TimeoutExpired, OSError):
            return None   # not to be run here (a cluster's program): the runs will tell
    result = output.parse(done.stdout.decode("latin-1"))
    return result.message if result.status == "refused" else None


def refusals(manifest):
    """[(config id, ee_ml's message)] for the configurations it refuses."""
    seed = manifest["seeds"][0]
    found = []
    for config in manifest["configs"]:
        message = check_config(manifest["program"], manifest_io.config_values(manifest, config),
                               seed)
        if message:
            found.append((config["id"], message))
    return found


def report_refusals(directory, manifest):
    """Prints the refused configurations first (their runs are still run,
    and recorded as refused)."""
    adapter = adapters.of(manifest)
    refused = adapter.refusals(manifest)
    if refused:
        print("%d of %d configurations refused by %s:" % (
            len(refused), len(manifest["configs"]), adapter.program_shown(manifest)))
        for config, message in refused:
            print("  %s: %s" % (config, message))
    return refused
