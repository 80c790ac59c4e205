"""The library's variants as algorithms of `sweep run-cmaes`: project-ipop
and project-bipop run cmaes_run with its driver's restarts, print what
cmaes_run --restarts prints, and are named in every table."""
import csv
import os
import subprocess

SOURCE = os.environ.get("SUITE_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("SUITE_BUILD", os.path.join(SOURCE, "build"))
CMAES_RUN = os.path.join(BUILD, "suite_runs", "cmaes_run")


def test_variants_run_the_drivers_restarts_and_are_named(tmp_path):
    out = tmp_path / "sweep"
    done = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "sweep"),
                           "run-cmaes", "--suite", "bbob", "--function", "rastrigin", "--dims", "3",
                           "--instances", "2", "--seeds", "4", "--budget", "2000",
                           "--algorithm", "project,project-ipop,project-bipop", "--build", BUILD,
                           "--out", out], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    for name in ("final.csv", "summary.csv", "targets.csv", "progress.csv"):
        with open(out / name, newline="") as f:
            algorithms = {row["algorithm"] for row in csv.DictReader(f)}
        assert algorithms == {"project", "project-ipop", "project-bipop"}, name
    outputs = {}
    for algorithm, restarts in (("project", "plain"), ("project-ipop", "ipop"),
                                ("project-bipop", "bipop")):
        with open(out / "runs" / ("%s_rastrigin_d3_i2" % algorithm) / "seed-4" / "output.txt") as f:
            outputs[algorithm] = f.read()
        direct = subprocess.run([CMAES_RUN, "--suite", "bbob", "--function", "rastrigin", "--dim",
                                 "3", "--instance", "2", "--budget", "2000", "--box=-5,5",
                                 "--seed", "4", "--restarts", restarts],
                                capture_output=True, text=True)
        assert outputs[algorithm] == direct.stdout
    assert len(set(outputs.values())) == 3
