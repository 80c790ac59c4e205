"""The options a search takes beyond the problem: a random source of its
own, the population size, stop rules with the reason in a Result, the
library's notices through logging, minimize, and the best point carried by
an exception out of a search."""

import logging
import math
import types

import numpy as np
import pytest

import cmaes_ls

from scenarios import rosenbrock


def sphere(x):
    return float(np.dot(x, x))


def one_search(ls, sigma=0.5, x0=None):
    x0 = np.full(ls.dim, 0.7) if x0 is None else x0
    state = ls.new_state(sigma)
    x, f = ls.apply(x0, float(ls.f(x0)), state)
    return x.tobytes(), f, state.__getstate__()


def test_a_seeded_search_draws_as_the_process_wide_source_seeded_alike():
    cmaes_ls.seed(42)
    process_wide = one_search(cmaes_ls.LocalSearch(rosenbrock, 4, max_evals=200))
    own = one_search(cmaes_ls.LocalSearch(rosenbrock, 4, max_evals=200, seed=42))
    assert own == process_wide


def test_a_seeded_search_neither_reads_nor_moves_the_process_wide_source():
    results = []
    for process_seed in (1, 2):
        cmaes_ls.seed(process_seed)
        before = cmaes_ls.random_state()
        results.append(one_search(cmaes_ls.LocalSearch(rosenbrock, 4, max_evals=200, seed=9)))
        assert cmaes_ls.random_state() == before
    assert results[0] == results[1]


def test_a_searchs_random_state_replays_it():
    ls = cmaes_ls.LocalSearch(rosenbrock, 4, max_evals=150, seed=3)
    saved = ls.random_state()
    assert saved.startswith("cmaes-random 1\n")
    first = one_search(ls)
    assert ls.random_state() != saved
    ls.set_random_state(saved)
    assert one_search(ls) == first
    with pytest.raises(ValueError, match="random state: data after the end marker"):
        ls.set_random_state(saved + "x")
    with pytest.raises(ValueError, match="random state: line 1"):
        ls.set_random_state("cmaes-random 2\n")


@pytest.mark.parametrize("popsize", [3, 10, 31])
def test_popsize_is_the_number_of_offspring_per_generation(popsize):
    seen = []
    ls = cmaes_ls.LocalSearch(sphere, 3, max_evals=5 * popsize, popsize=popsize, seed=1)
    ls.observer = lambda g: seen.append(g.evaluations)
    one_search(ls)
    assert seen == [popsize * k for k in range(1, 6)]


# Each stop rule, with a case that meets it well within the budget.
STOPS = [
    ("budget", sphere, 4, dict()),
    ("tolfun", sphere, 4, dict(tolfun=1e-10)),
    ("tolx", sphere, 4, dict(tolx=1e-6)),
    ("tolupsigma", lambda x: -float(np.sum(x)), 4, dict(tolupsigma=1e3)),
    ("stagnation", lambda x: 1.0, 4, dict(stagnation=30)),
    ("condition", lambda x: float(np.sum(10.0 ** (6 * np.arange(6) / 5) * x * x)), 6,
     dict(max_condition=1e4)),
]


@pytest.mark.parametrize("reason,f,dim,stop", STOPS, ids=[s[0] for s in STOPS])
def test_each_stop_rule_ends_the_search_with_its_reason(reason, f, dim, stop, caplog):
    budget = 2000 if reason == "budget" else 20000
    ls = cmaes_ls.LocalSearch(f, dim, max_evals=budget, seed=1, stop=stop)
    assert ls.last_result is None
    x0 = np.ones(dim)
    x1, f1 = ls.apply(x0, float(f(x0)), state := ls.new_state(1.0))
    r = ls.last_result
    assert isinstance(r, cmaes_ls.Result)
    assert r.reason == reason
    assert (r.evaluations == budget) == (reason == "budget")
    assert r.x.tobytes() == x1.tobytes() and r.f == f1 and r.state is state
    assert r.improved == (f1 < f(x0)) and r.generations > 0


def test_finish_is_a_reason_too():
    ls = cmaes_ls.LocalSearch(sphere, 3, max_evals=1000, seed=1)
    ls.finish = lambda best: best < 0.1
    one_search(ls)
    assert ls.last_result.reason == "finish" and ls.last_result.f < 0.1


@pytest.mark.parametrize("stop,error,message", [
    (dict(tolfunc=1.0), ValueError, "stop has no rule 'tolfunc'"),
    (dict(tolx=-1.0), ValueError, 'stop["tolx"] must be a non-negative finite number'),
    (dict(tolx=math.inf), ValueError, 'stop["tolx"] must be a non-negative finite number'),
    (dict(stagnation=2.5), TypeError, 'stop["stagnation"] must be an integer'),
    ([("tolx", 1.0)], TypeError, "stop must be a dict of stop rules, got list"),
])
def test_wrong_stop_rules_are_refused(stop, error, message):
    with pytest.raises(error) as e:
        cmaes_ls.LocalSearch(sphere, 3, stop=stop)
    assert message in str(e.value)


@pytest.mark.parametrize("options,error,message", [
    (dict(popsize=2), ValueError, "popsize must be between 3 and"),
    (dict(seed=-1), ValueError, "seed must be between 0 and 4294967295"),
    (dict(vectorized=1), TypeError, "vectorized must be True or False, got int"),
    (dict(executor=[]), TypeError, "executor must have a map method"),
    (dict(vectorized=True, executor=types.SimpleNamespace(map=map)), ValueError, "vectorized and executor exclude each other"),
])
def test_wrong_options_are_refused(options, error, message):
    with pytest.raises(error) as e:
        cmaes_ls.LocalSearch(sphere, 3, **options)
    assert message in str(e.value)


def test_notices_go_to_the_logger_not_to_standard_output(caplog, capfd):
    # sum has no minimum: the search's safeguards give notices.
    ls = cmaes_ls.LocalSearch(sum, 3, max_evals=20000, seed=1)
    with caplog.at_level(logging.WARNING, logger="cmaes_ls"):
        one_search(ls)
    notices = [r for r in caplog.records if r.name == "cmaes_ls"]
    assert notices and all(r.levelno == logging.WARNING for r in notices)
    assert all(r.getMessage().startswith("CMAESC: ") for r in notices)
    assert capfd.readouterr().out == ""


def test_a_repeated_notice_is_logged_once_with_its_count(caplog):
    # sum has no minimum: the same safeguard notice in many generations.
    ls = cmaes_ls.LocalSearch(sum, 3, max_evals=20000, seed=1)
    with caplog.at_level(logging.WARNING, logger="cmaes_ls"):
        one_search(ls)
    lines = [r.getMessage() for r in caplog.records if r.name == "cmaes_ls"]
    assert len(lines) == len(set(lines)) and len(lines) >= 2
    counted = [line for line in lines if " more times in this search)" in line]
    assert counted and all(line.split(" (repeated ")[0] in lines for line in counted)


def test_minimize_is_one_search_with_its_result():
    calls = []

    def f(x):
        calls.append(1)
        return rosenbrock(x)

    r = cmaes_ls.minimize(f, [0.5, 0.5, 0.5], 0.3, lower=-1, upper=2, max_evals=400, seed=4,
                          stop=dict(tolfun=1e-12))
    assert isinstance(r, cmaes_ls.Result) and r.evaluations == len(calls) <= 400
    assert r.f == rosenbrock(r.x) < rosenbrock(np.array([0.5, 0.5, 0.5]))
    ls = cmaes_ls.LocalSearch(rosenbrock, 3, lower=-1, upper=2, max_evals=399, seed=4,
                              stop=dict(tolfun=1e-12))
    assert one_search(ls, 0.3, np.array([0.5, 0.5, 0.5]))[:2] == (r.x.tobytes(), r.f)


class Refused(Exception):
    pass


@pytest.mark.parametrize("raised_by", ["objective", "observer", "finish"])
@pytest.mark.parametrize("error", [Refused, KeyboardInterrupt])
def test_an_exception_out_of_a_search_carries_the_best_point_so_far(raised_by, error):
    evaluated = []

    def f(x):
        value = rosenbrock(x)
        if raised_by == "objective" and len(evaluated) == 30:
            raise error("stop")
        evaluated.append((value, x.copy()))
        return value

    ls = cmaes_ls.LocalSearch(f, 4, max_evals=1000, seed=2)
    generations = []

    def stop_at_the_fourth(*args):
        generations.append(1)
        if len(generations) == 4:
            raise error("stop")
        return False

    if raised_by == "observer":
        ls.observer = stop_at_the_fourth
    if raised_by == "finish":
        ls.finish = stop_at_the_fourth
    x0 = np.full(4, 0.5)
    with pytest.raises(error) as e:
        ls.apply(x0, rosenbrock(x0), ls.new_state(0.5))
    best_f, best_x = min(evaluated, key=lambda p: p[0])
    assert e.value.best_f == best_f and e.value.best_x.tobytes() == best_x.tobytes()
    assert any("best point so far" in note for note in e.value.__notes__)


def test_generation_gives_the_best_point_so_far():
    seen = []
    ls = cmaes_ls.LocalSearch(sphere, 3, max_evals=100, seed=8)
    ls.observer = lambda g: seen.append((g.best_fitness, g.best_x))
    x0 = np.full(3, 0.7)
    x1, f1 = ls.apply(x0, sphere(x0), ls.new_state(0.5))
    assert all(sphere(x) == f for f, x in seen)
    assert seen[-1][1].tobytes() == x1.tobytes() and seen[-1][0] == f1
