"""`sweep export --coco`, `--ioh` and `--ioh-csv` of a sweep on COCO's
bbob suite, each loaded back by export_readers.py and compared with the
sweep's own tables (final.csv, progress.csv, targets.csv); run ids that
stay when the sweep grows; the refusals."""
import csv
import math
import os
import subprocess
import sys

import pytest

import export_readers

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "bench_suite"))
import bbob_port  # noqa: E402

SOURCE = os.environ.get("SUITE_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
SWEEP = os.path.join(SOURCE, "scripts", "sweep")
FUNCTIONS = {"sphere": 1, "rastrigin_rotated": 15}
TARGETS = [10.0, 1.0, 1e-8]


def sweep_env():
    # Under the sanitizers DEAP's runs load the instrumented suite library
    # into an uninstrumented Python: their runtime has to be loaded first.
    if os.environ.get("DEAP_RUN_PRELOAD"):
        return dict(os.environ, LD_PRELOAD=os.environ["DEAP_RUN_PRELOAD"],
                    ASAN_OPTIONS="detect_leaks=0")
    return dict(os.environ)


def sweep(*args):
    return subprocess.run(["/usr/bin/python3", SWEEP] + [str(a) for a in args],
                          capture_output=True, text=True, env=sweep_env())


def algorithms():
    found = ["project"]
    if subprocess.run(["/usr/bin/python3", "-c", "import deap"]).returncode == 0:
        found.append("deap")
    return found


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def grid(seeds):
    return ["--suite", "bbob", "--function", ",".join(FUNCTIONS), "--dims", "2,3",
            "--instances", "1,3", "--seeds", seeds, "--budget", "300*dim",
            "--algorithm", ",".join(algorithms()), "--targets", ",".join(map(str, TARGETS))]


@pytest.fixture(scope="module")
def exported(tmp_path_factory):
    work = tmp_path_factory.mktemp("export")
    out = work / "sweep"
    done = sweep("run-cmaes", *grid("1-2"), "--out", out, "--jobs", 4)
    assert done.returncode == 0, done.stderr
    done = sweep("export", out, "--coco", work / "coco", "--ioh", work / "ioh",
                 "--ioh-csv", work / "csv")
    assert done.returncode == 0, done.stderr
    return work


def tables(work):
    """final.csv's completed runs in the exports' order, with their progress rows."""
    final = [r for r in read_rows(work / "sweep" / "final.csv") if r["status"] == "ok"]
    progress = read_rows(work / "sweep" / "progress.csv")
    for run in final:
        rows = []
        for p in progress:
            # An improvement that prints as the value before it is not one.
            if p["config"] == run["config"] and p["seed"] == run["seed"] and \
                    (not rows or float(p["best_fitness"]) != rows[-1][1]):
                rows.append((int(p["evaluations"]), float(p["best_fitness"])))
        if rows[-1][0] < int(run["evaluations"]):
            rows.append((int(run["evaluations"]), rows[-1][1]))
        run["rows"] = rows
    return final


def same_runs(final, exported, key):
    """Pairs (table row, exported run), both in the order algorithm,
    function, dimension, instance, seed."""
    def table_key(r):
        return (algorithms().index(r["algorithm"]), FUNCTIONS[r["function"]], int(r["dim"]),
                int(r["instance"]), int(r["seed"]))
    mine = sorted(final, key=table_key)
    theirs = sorted(exported, key=key)
    assert len(mine) == len(theirs)
    return zip(mine, theirs)


def check_ert(final, exported, name_of):
    table = read_rows(final)
    for row in table:
        runs = [(r["rows"], r["evaluations"]) for r in exported
                if (name_of(r), r["function"], r["dim"], r["instance"])
                == (row["algorithm"], FUNCTIONS[row["function"]], int(row["dim"]),
                    int(row["instance"]))]
        successes, ert = export_readers.ert(runs, float(row["target"]))
        assert (len(runs), successes) == (int(row["runs"]), int(row["successes"]))
        assert row["ert_evaluations"] == ("inf" if math.isinf(ert) else "%.6e" % ert)


def test_coco_files_hold_the_sweeps_tables(exported):
    runs = export_readers.read_coco(exported / "coco")
    order = algorithms()
    pairs = same_runs(tables(exported), runs,
                      lambda r: (order.index(r["algorithm"]), r["function"], r["dim"],
                                 r["instance"]))
    for table, run in pairs:
        assert (run["suite"], run["algorithm"], run["precision"]) == ("bbob", table["algorithm"],
                                                                        1e-8)
        assert run["fopt"] == bbob_port.f_opt(run["function"], run["instance"])
        assert run["evaluations"] == int(table["evaluations"])
        assert run["final"] == float("%.1e" % float(table["best_fitness"]))
        assert run["rows"] == table["rows"]
        # f itself, to the ten digits of COCO's columns.
        assert run["measured"] == pytest.approx([b + run["fopt"] for _, b in run["rows"]],
                                                rel=1e-9)
        # The .tdat: the best so far at rising evaluations, up to the last.
        timed = run["time_rows"]
        assert timed[-1] == (int(table["evaluations"]), float(table["best_fitness"]))
        assert [e for e, _ in timed] == sorted({e for e, _ in timed})
        for e, best in timed:
            assert best == [b for at, b in table["rows"] if at <= e][-1]
    check_ert(exported / "sweep" / "targets.csv", runs, lambda r: r["algorithm"])


def test_ioh_files_hold_the_sweeps_tables(exported):
    runs = export_readers.read_ioh(exported / "ioh")
    order = algorithms()
    pairs = same_runs(tables(exported), runs,
                      lambda r: (order.index(r["algorithm"]), r["function"], r["dim"],
                                 r["instance"]))
    for table, run in pairs:
        assert (run["suite"], run["maximization"]) == ("BBOB", False)
        assert run["function_name"] == {1: "Sphere", 15: "RastriginRotated"}[run["function"]]
        assert run["algorithm"] == table["algorithm"]
        assert run["info"].startswith(table["program"] + " " + table["program_version"])
        assert run["evaluations"] == int(table["evaluations"])
        assert run["best"]["y"] == float(table["best_fitness"])
        assert run["best"]["evals"] == int(table["best_evaluation"])
        assert len(run["best"]["x"]) == run["dim"]
        assert run["rows"] == table["rows"]
    check_ert(exported / "sweep" / "targets.csv", runs, lambda r: r["algorithm"])


def test_ioh_csv_holds_the_sweeps_tables_under_stable_run_ids(exported):
    with open(exported / "csv" / "runs.csv") as f:
        assert f.readline() == "evaluations,best-so-far,function,algorithm,dimension,run\n"
    runs = export_readers.read_ioh_csv(exported / "csv" / "runs.csv")
    final = tables(exported)
    assert len(runs) == len(final)
    for table in final:
        key = (table["algorithm"], table["function"], int(table["dim"]),
               "i%s-s%s" % (table["instance"], table["seed"]))
        assert runs[key] == table["rows"]


def test_a_grown_sweep_keeps_every_run_id(exported, tmp_path):
    before = export_readers.read_ioh_csv(exported / "csv" / "runs.csv")
    done = sweep("run-cmaes", *grid("1-3"), "--out", exported / "sweep", "--jobs", 4)
    assert done.returncode == 0, done.stderr
    assert sweep("export", exported / "sweep", "--ioh-csv", tmp_path).returncode == 0
    after = export_readers.read_ioh_csv(tmp_path / "runs.csv")
    assert len(after) == len(before) * 3 // 2
    assert all(after[key] == rows for key, rows in before.items())


def test_refusals(tmp_path):
    out = tmp_path / "project"
    done = sweep("run-cmaes", "--function", "sphere", "--dims", "2", "--instances", "1",
                 "--seeds", "1", "--budget", "50", "--out", out)
    assert done.returncode == 0, done.stderr
    done = sweep("export", out, "--coco", tmp_path / "coco")
    assert done.returncode == 2
    assert "did not run COCO's bbob suite" in done.stderr
    assert not (tmp_path / "coco").exists()
    done = sweep("export", out)
    assert done.returncode == 2 and "give --ioh, --coco or --ioh-csv" in done.stderr


def page_example():
    """The example of docs/experiments.md and the block that shows its output."""
    sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
    from fenced_blocks import fenced_blocks
    page = "docs/experiments.md"
    with open(os.path.join(SOURCE, page), encoding="utf-8") as f:
        blocks = [body for _, body in fenced_blocks(f.read(), page)]
    (k,) = [k for k, b in enumerate(blocks)
            if b.startswith("scripts/sweep run-cmaes --suite bbob")]
    return blocks[k], blocks[k + 1]


def test_the_page_s_example_prints_what_it_shows_and_loads_in_both_readers(tmp_path):
    if "deap" not in algorithms():
        pytest.skip("DEAP missing (Debian's python3-deap): the page's example runs it")
    block, shown = page_example()
    os.symlink(os.path.join(SOURCE, "scripts"), tmp_path / "scripts")
    done = subprocess.run(["sh", "-e", "-c", block], cwd=tmp_path, capture_output=True,
                          text=True, env=sweep_env())
    assert done.returncode == 0, done.stderr
    assert done.stdout == shown
    final = {(r["algorithm"], r["function"], r["dim"], r["instance"], r["seed"]): r
             for r in read_rows(tmp_path / "sweeps" / "bbob" / "final.csv")}
    names = {1: "sphere", 15: "rastrigin_rotated"}
    for runs in (export_readers.read_coco(tmp_path / "sweeps" / "bbob-coco"),
                 export_readers.read_ioh(tmp_path / "sweeps" / "bbob-ioh")):
        assert len(runs) == len(final)
        seeds = {}
        for run in runs:
            key = (run["algorithm"], names[run["function"]], str(run["dim"]),
                   str(run["instance"]))
            seed = seeds[key] = seeds.get(key, 0) + 1   # seeds 1 and 2, in order
            table = final[key + (str(seed),)]
            assert run["evaluations"] == int(table["evaluations"])
            assert run["rows"][-1] == (int(table["evaluations"]), float(table["best_fitness"]))
