"""cmaes_run, pagmo_run and deap_run.py on COCO's bbob suite (--suite
bbob): they find COCO's optimum of the instance, name the suite and its
f_opt, refuse what the suite does not hold, and print without --suite what
they printed before the option existed (--suite project)."""
import os
import sys

import pytest

from suite_run_support import echo, final, run

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "bench_suite"))
import bbob_port  # noqa: E402


def programs():
    found = [("cmaes_run", [os.environ["CMAES_RUN"]])]
    if os.environ.get("PAGMO_RUN"):
        found.append(("pagmo_run", [os.environ["PAGMO_RUN"]]))
    try:
        import deap  # noqa: F401
        found.append(("deap_run", ["/usr/bin/python3", os.environ["DEAP_RUN"]]))
    except ImportError:
        pass
    return found


def run_program(command, *args, check=True):
    env = None
    if command[0] == "/usr/bin/python3" and os.environ.get("DEAP_RUN_PRELOAD"):
        env = dict(os.environ, LD_PRELOAD=os.environ["DEAP_RUN_PRELOAD"],
                   ASAN_OPTIONS="detect_leaks=0")
    return run(command[0], *(command[1:] + list(args)), check=check, env=env)


def test_every_peer_is_there_or_said_missing():
    names = [name for name, _ in programs()]
    if "pagmo_run" not in names:
        pytest.skip("pagmo_run not built (Debian's libpagmo-dev missing): tested without it")
    if "deap_run" not in names:
        pytest.skip("DEAP missing (Debian's python3-deap): tested without it")


@pytest.mark.parametrize("name,command", programs())
@pytest.mark.parametrize("function,number,instance", [("sphere", 1, 5), ("ellipsoid", 2, 103)])
def test_run_finds_cocos_optimum(name, command, function, number, instance):
    done = run_program(command, "--suite", "bbob", "--function", function, "--dim", 3,
                       "--instance", instance, "--seed", 2, "--budget", 20000)
    settings = echo(done.stdout)
    port = bbob_port.Instance(number, 3, instance)
    assert settings["Suite"] == "bbob"
    assert float(settings["Fopt"]) == port.fopt
    best = final(done.stdout)[0]
    assert best <= 1e-8
    point = done.stdout.split("Mejor Individuo:\n (")[1].split(")")[0]
    x = [float(v) for v in point.split(", ")]
    assert max(abs(a - b) for a, b in zip(x, port.xopt)) < 1e-3, (x, port.xopt)


@pytest.mark.parametrize("name,command", programs())
def test_default_suite_is_the_projects_unchanged(name, command):
    args = ["--function", "rastrigin", "--dim", 4, "--instance", 2, "--seed", 3, "--budget", 400]
    plain = run_program(command, *args).stdout
    assert run_program(command, *args, "--suite", "project").stdout == plain
    assert "Suite =" not in plain and "Fopt =" not in plain


@pytest.mark.parametrize("args,says", [
    (["--function", "ackley", "--dim", 5, "--instance", 1], "ackley"),
    (["--function", "sphere", "--dim", 41, "--instance", 1], "40"),
    (["--function", "sphere", "--dim", 5, "--instance", 0], "instance"),
])
@pytest.mark.parametrize("name,command", programs())
def test_bbob_refuses_what_it_does_not_hold(name, command, args, says):
    done = run_program(command, "--suite", "bbob", *args, "--seed", 1, "--budget", 10,
                       check=False)
    assert done.returncode == 2
    assert says in done.stderr


def test_unknown_suite_is_refused():
    done = run(os.environ["CMAES_RUN"], "--suite", "bbob-noisy", "--function", "sphere",
               "--dim", 2, "--instance", 1, "--seed", 1, "--budget", 10, check=False)
    assert done.returncode == 2
    assert "unknown suite 'bbob-noisy'" in done.stderr
