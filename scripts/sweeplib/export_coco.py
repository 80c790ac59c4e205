"""`sweep export --coco OUT`: COCO's files for cocopp, of a sweep on the
bbob suite. One folder per algorithm; in it, per function, bbobexp_f<F>.info
(per dimension: the line of settings, a comment line with the algorithm's
info, and the data file with each run's instance:evaluations|final
f - f_opt), and data_f<F>/bbobexp_f<F>_DIM<n>.dat and .tdat, one block per
run headed by COCO's header line with the instance's f_opt. The .dat rows
are every improvement of the best so far and the run's last evaluation;
the .tdat rows are the best so far at the evaluations floor(10^(i/20)) and
n 10^i, and at the last one. Each row: evaluations, f - f_opt, best
f - f_opt, f, best f (this data holds improvements only, so a row's f is
its best; COCO's x columns are left out)."""
import math
import os

from . import files
from .export_ioh import folder_name, group
from .export_runs import algorithm_info, exported_runs

PRECISION = 1e-8
HEADER = ("%% function evaluation | noise-free fitness - Fopt (%13.12e) | "
          "best noise-free fitness - Fopt | measured fitness | best measured fitness | "
          "x1 | x2...\n")
# Points per decade of the .tdat ladder, as COCO's bbob logger has them.
TDAT_STEPS = 20


class ExportRefused(ValueError):
    pass


def row(evaluations, best, fopt):
    return "%d %+10.9e %+10.9e %+10.9e %+10.9e\n" % (evaluations, best, best, best + fopt,
                                                      best + fopt)


def time_triggers(spent, dim):
    """floor(10^(i/20)) and dim 10^i up to spent, and spent itself."""
    points = set()
    i = 0
    while math.floor(10 ** (i / TDAT_STEPS)) <= spent:
        points.add(int(math.floor(10 ** (i / TDAT_STEPS))))
        i += 1
    step = dim
    while step <= spent:
        points.add(step)
        step *= 10
    points.add(spent)
    return sorted(points)


def best_at(rows, evaluations):
    best = None
    for e, b in rows:
        if e <= evaluations:
            best = b
    return best


def dat_block(run):
    return HEADER % run.fopt + "".join(row(e, b, run.fopt) for e, b in run.rows)


def tdat_block(run):
    lines = []
    for e in time_triggers(run.evaluations, run.dimension):
        best = best_at(run.rows, e)
        if best is not None:
            lines.append(row(e, best, run.fopt))
    return HEADER % run.fopt + "".join(lines)


def info_block(function_id, dimension, algorithm, info, runs):
    path = "data_f%d/bbobexp_f%d_DIM%d.dat" % (function_id, function_id, dimension)
    entries = "".join(", %d:%d|%.1e" % (r.instance, r.evaluations, r.best) for r in runs)
    return ("suite = 'bbob', funcId = %d, DIM = %d, Precision = %.3e, algId = '%s'\n"
            "%% %s\n%s%s\n" % (function_id, dimension, PRECISION, algorithm, info, path,
                                entries))


def write_function(folder, manifest, runs):
    first = runs[0]
    f = first.function_id
    os.makedirs(os.path.join(folder, "data_f%d" % f), exist_ok=True)
    blocks = []
    for dimension, mine in sorted(group(runs, lambda r: r.dimension).items()):
        stem = os.path.join(folder, "data_f%d" % f, "bbobexp_f%d_DIM%d" % (f, dimension))
        files.replace_with(stem + ".dat",
                           lambda out, mine=mine: out.write("".join(dat_block(r) for r in mine)))
        files.replace_with(stem + ".tdat",
                           lambda out, mine=mine: out.write("".join(tdat_block(r) for r in mine)))
        blocks.append(info_block(f, dimension, first.algorithm,
                                 algorithm_info(manifest, first.algorithm_value), mine))
    files.replace_with(os.path.join(folder, "bbobexp_f%d.info" % f),
                       lambda out: out.write("".join(blocks)))


def write_coco(directory, out):
    """Writes the files; returns the folders made, one per algorithm.
    Refuses a sweep that did not run COCO's bbob suite."""
    manifest, runs = exported_runs(directory)
    if manifest.get("kind") != "cmaes_run" or manifest["base"].get("suite") != "bbob":
        raise ExportRefused("--coco: %s did not run COCO's bbob suite (sweep run-cmaes "
                            "--suite bbob), whose instances cocopp compares with" % directory)
    folders = []
    for algorithm, mine in group(runs, lambda r: r.algorithm).items():
        folder = os.path.join(out, folder_name(algorithm))
        os.makedirs(folder, exist_ok=True)
        for _, theirs in sorted(group(mine, lambda r: r.function_id).items()):
            write_function(folder, manifest, theirs)
        folders.append(folder)
    return folders
