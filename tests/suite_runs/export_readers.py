"""Readers of the files `sweep export` writes, written from the formats'
own documentation and not from the export's code: COCO's .info/.dat/.tdat
(the bbob data format cocopp reads: a three-line block per dimension in
the .info file, '%' lines opening each run in the data files) and
IOHexperimenter's .json/.dat (the meta-data's scenarios and runs, and
"evaluations raw_y" blocks), and IOHanalyzer's custom CSV by column name."""
import csv
import glob
import json
import os
import re

_PAIR = re.compile(r"(\w+) = ('[^']*'|[^,]+)")


def _blocks(path, opens):
    """Rows of numbers per run, a new run at each line for which opens(line)."""
    runs = []
    with open(path) as f:
        for line in f:
            if opens(line):
                runs.append({"header": line.rstrip("\n"), "rows": []})
            elif line.strip():
                runs[-1]["rows"].append([float(v) for v in line.split()])
    return runs


def _settings(line):
    return {k: v.strip("'") for k, v in _PAIR.findall(line)}


def read_coco(root):
    """[run] of every algorithm folder: algorithm, function, dim, instance,
    evaluations and final f - f_opt (from .info), fopt (the .dat header),
    rows [(evaluations, best f - f_opt)] (.dat) and time_rows (.tdat)."""
    runs = []
    for info_path in sorted(glob.glob(os.path.join(root, "*", "*.info"))):
        folder = os.path.dirname(info_path)
        with open(info_path) as f:
            lines = f.read().splitlines()
        for k in range(0, len(lines), 3):
            settings = _settings(lines[k])
            assert lines[k + 1].startswith("%"), lines[k + 1]
            data, *entries = [part.strip() for part in lines[k + 2].split(",")]
            dat = _blocks(os.path.join(folder, data), lambda line: line.startswith("%"))
            tdat = _blocks(os.path.join(folder, data[:-len(".dat")] + ".tdat"),
                           lambda line: line.startswith("%"))
            assert len(dat) == len(entries) == len(tdat), info_path
            for entry, block, timed in zip(entries, dat, tdat):
                instance, rest = entry.split(":")
                evaluations, final = rest.split("|")
                fopt = float(re.search(r"Fopt \(([^)]+)\)", block["header"]).group(1))
                runs.append({
                    "suite": settings.get("suite"), "algorithm": settings["algId"],
                    "function": int(settings["funcId"]), "dim": int(settings["DIM"]),
                    "precision": float(settings["Precision"]), "instance": int(instance),
                    "evaluations": int(evaluations), "final": float(final), "fopt": fopt,
                    "rows": [(int(r[0]), r[2]) for r in block["rows"]],
                    "measured": [r[4] for r in block["rows"]],
                    "time_rows": [(int(r[0]), r[2]) for r in timed["rows"]]})
    return runs


def read_ioh(root):
    """[run] of every algorithm folder: the meta-data's fields, the run's
    entry, and rows [(evaluations, raw_y)] of its block in the .dat file."""
    runs = []
    for meta_path in sorted(glob.glob(os.path.join(root, "*", "IOHprofiler_f*.json"))):
        folder = os.path.dirname(meta_path)
        with open(meta_path) as f:
            meta = json.load(f)
        for scenario in meta["scenarios"]:
            blocks = _blocks(os.path.join(folder, scenario["path"]),
                             lambda line: line.startswith("evaluations"))
            assert len(blocks) == len(scenario["runs"]), scenario["path"]
            for entry, block in zip(scenario["runs"], blocks):
                assert block["header"].split() == meta["attributes"]
                runs.append({
                    "suite": meta["suite"], "function": meta["function_id"],
                    "function_name": meta["function_name"],
                    "maximization": meta["maximization"],
                    "algorithm": meta["algorithm"]["name"], "info": meta["algorithm"]["info"],
                    "dim": scenario["dimension"], "instance": entry["instance"],
                    "evaluations": entry["evals"], "best": entry["best"],
                    "rows": [(int(r[0]), r[1]) for r in block["rows"]]})
    return runs


def read_ioh_csv(path):
    """{(algorithm, function, dimension, run): [(evaluations, best-so-far)]}."""
    runs = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            key = (row["algorithm"], row["function"], int(row["dimension"]), row["run"])
            runs.setdefault(key, []).append((int(row["evaluations"]), float(row["best-so-far"])))
    return runs


def ert(runs, target):
    """(successes, expected running time): the evaluations to the target of
    the successful runs plus all the evaluations of the others, over the
    successes (inf without one); runs are (rows, evaluations spent)."""
    spent, successes = 0, 0
    for rows, evaluations in runs:
        hit = next((e for e, best in rows if best <= target), None)
        spent += evaluations if hit is None else hit
        successes += hit is not None
    return successes, (spent / successes if successes else float("inf"))
