"""cmaes_package_run.py, the cmaes package's CMA-ES as a peer of cmaes_run:
its IPOP and BIPOP populations, runs that reach the target and repeat
byte for byte, the package's own bounds keeping every point in the box,
`sweep run-cmaes --algorithm cmaes...`, and the refusals when the package
is missing."""
import os
import subprocess
import sys

import pytest

from suite_run_support import echo, final

SOURCE = os.environ.get("SUITE_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("SUITE_BUILD", os.path.join(SOURCE, "build"))
RUNNER = os.path.join(BUILD, "suite_runs", "cmaes_package_run.py")
sys.path.insert(0, os.path.join(SOURCE, "suite_runs"))
import cmaes_package_run  # noqa: E402

HAVE_PACKAGE = subprocess.run(["/usr/bin/python3", "-c", "import cmaes"]).returncode == 0
needs_package = pytest.mark.skipif(not HAVE_PACKAGE,
                                   reason="the cmaes package is missing (Debian's python3-cmaes)")


def python_env(env=None):
    # Under the sanitizers the runs load the instrumented suite library into
    # an uninstrumented Python: their runtime has to be loaded first.
    env = dict(env or os.environ)
    if os.environ.get("DEAP_RUN_PRELOAD"):
        env.update(LD_PRELOAD=os.environ["DEAP_RUN_PRELOAD"], ASAN_OPTIONS="detect_leaks=0")
    return env


def runner(*args, env=None):
    return subprocess.run(["/usr/bin/python3", RUNNER] + [str(a) for a in args],
                          capture_output=True, text=True, env=python_env(env))


class FixedDraw:
    def __init__(self, u):
        self.u = u

    def uniform(self):
        return self.u


@pytest.mark.parametrize("kind,spent,sizes", [
    ("plain", [100, 100, 100], [6, 6, 6]),
    ("ipop", [100, 100, 100], [12, 24, 48]),
    # BIPOP: the first search counts as small, so a large one (doubled)
    # follows; then small ones, of 6 * 2^(0.5^2) with one doubling behind,
    # until they have spent as much as the large ones.
    ("bipop", [100, 500, 300, 300], [12, 7, 7, 24]),
])
def test_populations_follow_the_packages_examples(kind, spent, sizes):
    restarts = cmaes_package_run.Restarts(kind, 6, FixedDraw(0.5))
    assert [restarts.after(s) for s in spent] == sizes


@needs_package
@pytest.mark.parametrize("restarts", ["plain", "ipop", "bipop"])
def test_runs_reach_the_target_and_repeat(restarts):
    args = ["--suite", "bbob", "--function", "ellipsoid", "--dim", 4, "--instance", 2,
            "--seed", 7, "--budget", 20000, "--restarts", restarts]
    first, again = runner(*args), runner(*args)
    assert first.returncode == 0, first.stderr
    assert first.stdout == again.stdout
    assert echo(first.stdout)["Algoritmo"] == cmaes_package_run.NAMES[restarts]
    assert final(first.stdout)[0] <= 1e-8


@needs_package
def test_the_packages_bounds_keep_the_best_point_in_the_box():
    # bbob's sphere, instance 1 in 2-D, has its optimum at (0.2528, -1.1568).
    done = runner("--suite", "bbob", "--function", "sphere", "--dim", 2, "--instance", 1,
                  "--seed", 3, "--budget", 3000, "--box=-1,1")
    assert done.returncode == 0, done.stderr
    point = done.stdout.split("Mejor Individuo:\n (")[1].split(")")[0]
    x = [float(v) for v in point.split(", ")]
    assert all(-1.0 <= v <= 1.0 for v in x)
    assert x[1] == pytest.approx(-1.0, abs=1e-4)
    assert final(done.stdout)[0] == pytest.approx(0.1568 ** 2, rel=1e-2)


@needs_package
def test_a_sweep_names_the_package_and_its_version(tmp_path):
    out = tmp_path / "sweep"
    done = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "sweep"),
                           "run-cmaes", "--function", "sphere", "--dims", "2", "--instances", "1",
                           "--seeds", "1", "--budget", "300", "--algorithm", "cmaes,cmaes-bipop",
                           "--build", BUILD, "--out", out], capture_output=True, text=True,
                          env=python_env())
    assert done.returncode == 0, done.stderr
    with open(out / "final.csv") as f:
        rows = f.read().splitlines()[1:]
    assert [r.split(",")[0] for r in rows] == ["cmaes_sphere_d2_i1", "cmaes-bipop_sphere_d2_i1"]
    assert all(",cmaes_package_run.py," in r and "; cmaes " in r for r in rows)


def without_package(tmp_path):
    """An environment whose Python finds a cmaes module that fails to import."""
    shim = tmp_path / "shim"
    shim.mkdir()
    (shim / "cmaes.py").write_text("raise ImportError('No module named cmaes')\n")
    return dict(os.environ, PYTHONPATH=str(shim))


def test_runner_refuses_without_the_package(tmp_path):
    done = runner("--function", "sphere", "--dim", 2, "--instance", 1, "--seed", 1,
                  "--budget", 10, env=without_package(tmp_path))
    assert done.returncode == 2
    assert "the cmaes package is not installed (Debian package python3-cmaes)" in done.stderr


def test_sweep_refuses_without_the_package(tmp_path):
    out = tmp_path / "sweep"
    done = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "sweep"),
                           "run-cmaes", "--function", "sphere", "--dims", "2", "--instances", "1",
                           "--seeds", "1", "--algorithm", "project,cmaes-ipop", "--build", BUILD,
                           "--out", out], capture_output=True, text=True,
                          env=python_env(without_package(tmp_path)))
    assert done.returncode == 2
    assert "--algorithm cmaes-ipop: the cmaes package is not installed" in done.stderr
    assert not out.exists()
