"""cmaes_ls.minimize as a pycma user calls it: restarts (IPOP, BIPOP) in a
box, reproducible from the seed and equal across thread counts and ways of
evaluating, pycma's default stop rules, ftarget, and a result with the
mean, the step sizes, the evaluations at the best and every search's
stop."""

import concurrent.futures
import math

import numpy as np
import pytest

import cmaes_ls


def rastrigin(x):
    x = np.asarray(x)
    return float(10 * x.size + np.sum(x * x - 10 * np.cos(2 * math.pi * x)))


def rastrigin_rows(X):
    return [rastrigin(x) for x in X]


def rosenbrock(x):
    return float(np.sum(100 * (x[1:] - x[:-1] ** 2) ** 2 + (1 - x[:-1]) ** 2))


def run(**options):
    options = dict(dict(lower=-5, upper=5, restarts=4, seed=3, max_evals=20000), **options)
    return cmaes_ls.minimize(options.pop("f", rastrigin), options.pop("x0", [3.0] * 4), 2.0,
                             **options)


def same_runs(a, b):
    assert a.x.tobytes() == b.x.tobytes() and a.f == b.f
    assert (a.evaluations, a.evaluations_at_best, a.restarts) == (
        b.evaluations, b.evaluations_at_best, b.restarts)
    assert [s["x0"].tobytes() for s in a.searches] == [s["x0"].tobytes() for s in b.searches]
    assert [s["stop"] for s in a.searches] == [s["stop"] for s in b.searches]


@pytest.mark.parametrize("bipop", [False, True])
def test_restarts_are_reproducible_and_equal_however_evaluated(bipop):
    first = run(bipop=bipop)
    assert len(first.searches) >= 3
    same_runs(first, run(bipop=bipop))
    same_runs(first, run(bipop=bipop, threads=4))
    same_runs(first, run(bipop=bipop, f=rastrigin_rows, vectorized=True))
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        same_runs(first, run(bipop=bipop, executor=pool))
    other = run(bipop=bipop, seed=4)
    assert other.searches[1]["x0"].tobytes() != first.searches[1]["x0"].tobytes()


@pytest.mark.parametrize("bipop", [False, True])
def test_a_run_in_the_box_gives_an_evaluated_best_and_its_story(bipop):
    calls = []

    def f(x):
        calls.append(x.copy())
        return rastrigin(x)

    r = run(f=f, bipop=bipop, x0=None, lower=[-2] * 3, upper=[3] * 3, max_evals=5000)
    assert isinstance(r, cmaes_ls.Result) and r.evaluations == len(calls) <= 5000
    assert r.f == rastrigin(r.x) and calls[r.evaluations_at_best - 1].tobytes() == r.x.tobytes()
    assert all(np.all((-2 <= x) & (x <= 3)) for x in calls)
    assert r.restarts == len(r.searches) - 1
    assert sum(1 + s["evaluations"] for s in r.searches) == r.evaluations
    assert r.mean.shape == r.stds.shape == (3,) and np.all(r.stds > 0)
    assert isinstance(r.state, cmaes_ls.State)
    for s in r.searches:
        assert len(s["stop"]) == 1 and s["regime"] in ("first", "large", "small")
    assert r.searches[-1]["stop"] == {"budget": r.searches[-1]["evaluations"]}
    if not bipop:
        assert [s["popsize"] for s in r.searches] == [7 * 2 ** k for k in range(len(r.searches))]


def test_the_default_budget_and_stop_rules_are_pycmas():
    # pycma's fmin2 ends a 10-D Rosenbrock by tolfun or tolx near f = 0
    # (within its maxiter), not after a thousand evaluations.
    r = cmaes_ls.minimize(rosenbrock, np.full(10, 0.1), 0.5, seed=1)
    assert r.f < 1e-10 and r.evaluations > 1000
    assert list(r.searches[0]["stop"]) in (["tolfun"], ["tolx"])
    assert r.reason in ("tolfun", "tolx")
    off = cmaes_ls.minimize(rosenbrock, np.full(10, 0.1), 0.5, seed=1, maxiter=50,
                            stop=dict(tolfun=0, tolx=0))
    assert off.searches[0]["stop"] == {"maxiter": 50} and off.generations == 50


def test_ftarget_ends_the_run():
    r = run(ftarget=1e-5, restarts=9, max_evals=None, x0=[1.0, 2.0])
    assert r.f <= 1e-5 and r.reason == "ftarget"
    assert r.searches[-1]["stop"] == {"ftarget": 1e-5}


@pytest.mark.parametrize("options, error", [
    (dict(restarts=-1), ValueError), (dict(incpopsize=0.5), ValueError),
    (dict(bipop=1), TypeError), (dict(stop=dict(tolfunn=1)), ValueError),
    (dict(x0=None, lower=-5, upper=5), ValueError), (dict(threads=0), ValueError),
    (dict(popsize=2), ValueError), (dict(max_evals=0), ValueError)])
def test_refusals_name_the_argument(options, error):
    with pytest.raises(error):
        run(**options)


@pytest.mark.parametrize("rule, value", [
    ("ftarget", 1e-3), ("maxiter", 7), ("tolfunhist", 1e-12), ("tolfacupx", 1e3),
    ("noeffectcoord", 1)])
def test_pycmas_further_rules_end_a_search_with_their_reason(rule, value):
    slope = rule == "tolfacupx"  # no minimum: the step size grows
    f = (lambda x: float(x[0])) if slope else (lambda x: float(np.dot(x - 0.5, x - 0.5)))
    ls = cmaes_ls.LocalSearch(f, 4, max_evals=200000, seed=3, stop={rule: value})
    x0 = np.full(4, 2.0)
    ls.apply(x0, f(x0), ls.new_state(0.3))
    assert ls.last_result.reason == rule and ls.last_result.evaluations < 200000
