"""Pickled states and saved random states resume a run bit for bit, also
in a fresh interpreter; damaged ones are refused."""

import copy
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import cmaes_ls

from scenarios import Counted, call_text

DIM = 5


def problem(f):
    return cmaes_ls.LocalSearch(f, DIM, lower=-2.0, upper=[2.0, 2.0, 1.0, 2.0, 2.0], max_evals=60)


def members_bits(state):
    return [state.sigma, state.maxsigma] + [
        getattr(state, m).tobytes() for m in ("B", "BD", "C", "D", "pc", "ps")]


def adapted_states(ls, f, calls=3):
    """Three solutions with states adapted by a few searches each."""
    points = [np.linspace(-1.0, 1.0, DIM) + k for k in (0.0, 0.5, -0.5)]
    fitness = [f(p) for p in points]
    states = [ls.new_state(s) for s in (0.3, 1.0, 0.6)]
    for _ in range(calls):
        for k in range(3):
            points[k], fitness[k] = ls.apply(points[k], fitness[k], states[k])
    return points, fitness, states


def continue_run(ls, f, points, fitness, states, order=(0, 2, 1, 1, 0)):
    text = ""
    for call, k in enumerate(order, start=1):
        before = f.calls
        points[k], fitness[k] = ls.apply(points[k], fitness[k], states[k])
        text += call_text(call, k, f.calls - before, fitness[k], points[k], states[k])
    return text


def test_pickle_and_deepcopy_keep_every_bit():
    f = Counted("rosenbrock")
    cmaes_ls.seed(21)
    _, _, states = adapted_states(problem(f), f)
    for s in states:
        for twin in (pickle.loads(pickle.dumps(s)), copy.deepcopy(s)):
            assert twin is not s and twin.dim == DIM
            assert members_bits(twin) == members_bits(s)
            assert pickle.dumps(twin) == pickle.dumps(s)


def test_resume_from_pickles_equals_the_uninterrupted_run():
    f = Counted("rosenbrock")
    ls = problem(f)
    cmaes_ls.seed(22)
    points, fitness, states = adapted_states(ls, f)
    saved = pickle.dumps((points, fitness, states, cmaes_ls.random_state()))

    run_a = continue_run(ls, f, points, fitness, states)

    points, fitness, states, random_state = pickle.loads(saved)
    cmaes_ls.seed(99)  # whatever happened in between
    cmaes_ls.set_random_state(random_state)
    run_b = continue_run(ls, f, points, fitness, states)
    assert run_b == run_a
    assert run_a.count("calls 60\n") == 5


RESUME = r"""
import pickle, sys
import cmaes_ls
from scenarios import Counted
from test_pickle import continue_run, problem
points, fitness, states, random_state = pickle.load(open(sys.argv[1], "rb"))
cmaes_ls.set_random_state(random_state)
f = Counted("rosenbrock")
sys.stdout.write(continue_run(problem(f), f, points, fitness, states))
"""


def test_resume_in_a_fresh_interpreter(tmp_path):
    f = Counted("rosenbrock")
    ls = problem(f)
    cmaes_ls.seed(23)
    points, fitness, states = adapted_states(ls, f, calls=2)
    checkpoint = tmp_path / "run.pickle"
    checkpoint.write_bytes(pickle.dumps((points, fitness, states, cmaes_ls.random_state())))
    run_a = continue_run(ls, f, points, fitness, states)

    here = os.path.dirname(os.path.abspath(__file__))
    env = dict(os.environ, PYTHONPATH=os.environ["PYTHONPATH"] + os.pathsep + here)
    run_b = subprocess.run([sys.executable, "-c", RESUME, str(checkpoint)], capture_output=True,
                           text=True, check=True, cwd=here, env=env).stdout
    assert run_b == run_a


def test_random_state_replays_a_search():
    f = Counted("sphere")
    ls = problem(f)
    cmaes_ls.seed(5)
    before = cmaes_ls.random_state()
    assert before.startswith("cmaes-random 1\n")
    first = ls.apply(np.zeros(DIM), 1.25, ls.new_state(0.5))
    cmaes_ls.set_random_state(before)
    again = ls.apply(np.zeros(DIM), 1.25, ls.new_state(0.5))
    assert again[0].tobytes() == first[0].tobytes() and again[1] == first[1]


def damaged(text, old, new):
    assert old in text
    return text.replace(old, new, 1)


def test_damaged_state_is_refused():
    f = Counted("sphere")
    cmaes_ls.seed(6)
    _, _, states = adapted_states(problem(f), f, calls=1)
    good = pickle.dumps(states[0])
    with pytest.raises(ValueError, match='cmaes record: line 3: expected entry "sigma", found "sigmb"'):
        pickle.loads(good.replace(b"sigma ", b"sigmb ", 1))
    with pytest.raises(ValueError, match="cmaes record: line 1"):
        pickle.loads(good.replace(b"cmaes-record 1", b"cmaes-record 9", 1))
    with pytest.raises(TypeError):
        cmaes_ls.State.__new__(cmaes_ls.State).__setstate__(b"cmaes-record 1\n")


def test_damaged_random_state_is_refused_and_changes_nothing():
    f = Counted("sphere")
    ls = problem(f)
    cmaes_ls.seed(7)
    good = cmaes_ls.random_state()
    for bad in [damaged(good, "cmaes-random 1", "cmaes-random 2"), good[: len(good) // 2], ""]:
        with pytest.raises(ValueError, match="random state: line "):
            cmaes_ls.set_random_state(bad)
        assert cmaes_ls.random_state() == good
    with pytest.raises(TypeError, match="a random state is a str, got bytes"):
        cmaes_ls.set_random_state(good.encode())
    assert cmaes_ls.random_state() == good


def pickled_state(text):
    """The pickle of a State whose record has the given text."""
    return b"\x80\x02ccmaes_ls\nState\n)\x81" + pickle.dumps(text, protocol=2)[2:-1] + b"b."


def loose_record_texts(text):
    """A whole record's text, spoiled in the ways a loader must refuse."""
    return {
        "trailing junk": (text + "junk\n", "cmaes record: data after the end marker"),
        "two records": (text + text, "cmaes record: data after the end marker"),
        "one trailing newline": (text + "\n", "cmaes record: data after the end marker"),
        "negative sigma": (damaged(text, "sigma 0x1p-1\n", "sigma -0x1p-1\n"),
                           "sigma must be positive"),
        "zero sigma": (damaged(text, "sigma 0x1p-1\n", "sigma 0x0p+0\n"), "sigma must be positive"),
        "minus zero sigma": (damaged(text, "sigma 0x1p-1\n", "sigma -0x0p+0\n"),
                             "sigma must be positive"),
        "no UTF-8 form": ("\udc80", "cmaes record: the text has characters"),
    }


@pytest.mark.parametrize("case", list(loose_record_texts("sigma 0x1p-1\n")))
def test_loose_record_texts_are_refused(case):
    state = problem(Counted("sphere")).new_state(0.5)
    text, message = loose_record_texts(state.__getstate__())[case]
    assert pickle.loads(pickled_state(state.__getstate__())).__getstate__() == state.__getstate__()
    with pytest.raises(ValueError, match=message):
        cmaes_ls.State.__new__(cmaes_ls.State).__setstate__(text)
    with pytest.raises(ValueError, match=message):
        pickle.loads(pickled_state(text))


@pytest.mark.parametrize("sigma", [float("inf"), float("nan")])
def test_a_record_whose_step_size_ran_away_still_loads_and_restarts(sigma):
    ls = problem(Counted("sphere"))
    text = ls.new_state(0.5).__getstate__()
    spelled = "inf" if sigma == float("inf") else "nan:7ff8000000000000"
    loaded = cmaes_ls.State.__new__(cmaes_ls.State)
    loaded.__setstate__(damaged(text, "sigma 0x1p-1\n", "sigma %s\n" % spelled))
    x1, f1 = ls.apply(np.full(DIM, 0.5), 1.25, loaded)
    assert np.isfinite(loaded.sigma) and loaded.sigma > 0.0 and f1 <= 1.25


@pytest.mark.parametrize("tail", ["junk\n", "again", "\n"])
def test_random_state_with_data_after_it_is_refused_and_changes_nothing(tail):
    cmaes_ls.seed(8)
    good = cmaes_ls.random_state()
    cmaes_ls.seed(9)
    other = cmaes_ls.random_state()
    for bad in (good + tail, good + good if tail == "again" else good + tail):
        with pytest.raises(ValueError, match="random state: data after the end marker"):
            cmaes_ls.set_random_state(bad)
        assert cmaes_ls.random_state() == other


def test_random_state_without_utf8_form_is_a_value_error():
    before = cmaes_ls.random_state()
    with pytest.raises(ValueError, match="random state: the text has characters"):
        cmaes_ls.set_random_state("\udc80")
    assert cmaes_ls.random_state() == before


def rosenbrock(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


SEARCHES = {
    "seeded, in a box": dict(lower=-0.5, upper=0.9, seed=4),
    "seeded, stop rule": dict(seed=5, max_evals=4000, stop=dict(tolfun=1e-10)),
    "process-wide source": dict(),
}


def driven(options, pickled):
    """A search of rosenbrock driven to its end; with pickled, pickled and
    loaded again after every generation (and the first time before any ask)."""
    cmaes_ls.seed(8)
    options = dict(options)
    ls = cmaes_ls.LocalSearch(rosenbrock, 4, max_evals=options.pop("max_evals", 300), **options)
    x0 = np.full(4, 0.2)
    search = ls.start(x0, rosenbrock(x0), ls.new_state(0.3))
    seen = []
    while True:
        if pickled:
            search = pickle.loads(pickle.dumps(search))
        if search.done:
            break
        X = search.ask()
        seen.append(X.tobytes())
        search.tell([rosenbrock(x) for x in X])
    r = search.result
    return (r.x.tobytes(), r.f, r.evaluations, r.generations, r.reason, r.state.__getstate__(),
            search._problem.random_state(), seen)


@pytest.mark.parametrize("options", SEARCHES.values(), ids=list(SEARCHES))
def test_a_search_pickled_at_every_generation_gives_the_uninterrupted_bits(options):
    whole = driven(options, pickled=False)
    assert len(whole[-1]) > 5
    assert driven(options, pickled=True) == whole


def test_a_search_between_ask_and_tell_is_not_pickled():
    ls = cmaes_ls.LocalSearch(rosenbrock, 4, seed=1)
    search = ls.start(np.zeros(4), 3.0, ls.new_state(0.3))
    search.ask()
    with pytest.raises(ValueError, match="saved \\(pickled\\) after tell"):
        pickle.dumps(search)


def test_a_damaged_saved_search_is_refused_and_changes_nothing():
    ls = cmaes_ls.LocalSearch(rosenbrock, 4, seed=1)
    search = ls.start(np.zeros(4), 3.0, ls.new_state(0.3))
    search.tell([rosenbrock(x) for x in search.ask()])
    text, best_x, best_f = search._saved()
    state = ls.new_state(2.0)
    before = (state.__getstate__(), ls.random_state())
    lines = text.split("\n")
    first_value = next(i for i, line in enumerate(lines) if line.startswith("v "))
    damaged = {
        "a told value": "\n".join(lines[:first_value] + ["v 0x1p+0" + lines[first_value][lines[first_value].index(" ", 2):]] + lines[first_value + 1:]),
        "cut short": text[: len(text) // 2],
        "another budget": text.replace("maxeval 1000", "maxeval 999"),
    }
    for what, bad in damaged.items():
        with pytest.raises(ValueError, match="cmaes") as e:
            cmaes_ls._resumed_search(ls, state, bad, best_x, best_f)
        assert (state.__getstate__(), ls.random_state()) == before, (what, str(e.value))
