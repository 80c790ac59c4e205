"""A search driven through ask and tell, one whose objective takes a whole
generation (vectorized), and one whose generation goes through an
executor's map, each give apply's bits: point, fitness, state and result."""

import re
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import numpy as np
import pytest

import cmaes_ls

from scenarios import rosenbrock

DIM = 5
X0 = np.linspace(-0.5, 0.5, DIM)

CASES = {
    "no box": dict(),
    "box": dict(lower=-0.8, upper=[1.0, 1.0, 0.2, 1.0, 1.0]),
    "budget inside a generation": dict(max_evals=203),
    "finish": dict(finish=lambda best: best < 2.0),
    "stop rule": dict(max_evals=5000, stop=dict(tolfun=1e-9)),
}


def problem(case, f=rosenbrock, **options):
    kw = dict(CASES[case])
    finish = kw.pop("finish", None)
    kw.setdefault("max_evals", 300)
    ls = cmaes_ls.LocalSearch(f, DIM, seed=11, **kw, **options)
    ls.finish = finish
    return ls


def outcome(x, f, state, result):
    return x.tobytes(), f, state.__getstate__(), (result.f, result.evaluations, result.generations,
                                                  result.reason, result.improved)


def by_apply(case):
    ls = problem(case)
    state = ls.new_state(0.4)
    x, f = ls.apply(X0, rosenbrock(X0), state)
    return outcome(x, f, state, ls.last_result)


def by_ask_tell(case):
    ls = problem(case)
    state = ls.new_state(0.4)
    search = ls.start(X0, rosenbrock(X0), state)
    sizes = []
    while not search.done:
        X = search.ask()
        sizes.append(X.shape)
        search.tell([rosenbrock(row) for row in X])
    assert search.ask().shape == (0, DIM)
    assert all(rows <= 8 and cols == DIM for rows, cols in sizes)  # lambda 8 at N = 5
    r = search.result
    assert r.state is state
    return outcome(r.x, r.f, state, r)


def by_batch(case, f=rosenbrock, **options):
    ls = problem(case, f=f, **options)
    state = ls.new_state(0.4)
    x, f = ls.apply(X0, rosenbrock(X0), state)
    return outcome(x, f, state, ls.last_result)


def rosenbrock_rows(X):
    assert X.ndim == 2 and X.shape[1] == DIM and not X.flags.writeable
    return np.array([rosenbrock(row) for row in X])


@pytest.mark.parametrize("case", CASES)
def test_ask_tell_gives_applys_bits(case):
    assert by_ask_tell(case) == by_apply(case)


@pytest.mark.parametrize("case", CASES)
def test_vectorized_objective_gives_applys_bits(case):
    assert by_batch(case, f=rosenbrock_rows, vectorized=True) == by_apply(case)
    # A list of Python floats will do as well.
    assert by_batch(case, f=lambda X: [rosenbrock(row) for row in X], vectorized=True) == \
        by_apply(case)


@pytest.mark.parametrize("case", ["box", "budget inside a generation"])
def test_executor_gives_applys_bits(case):
    with ThreadPoolExecutor(3) as threads:
        assert by_batch(case, executor=threads) == by_apply(case)
    with ProcessPoolExecutor(2) as processes:
        assert by_batch(case, executor=processes) == by_apply(case)


def test_ask_tell_misuse_is_refused():
    ls = problem("no box")
    search = ls.start(X0, rosenbrock(X0), ls.new_state(0.4))
    with pytest.raises(ValueError, match="tell before ask"):
        search.tell(np.zeros(8))
    X = search.ask()
    with pytest.raises(ValueError, match="the objective must return 8 values"):
        search.tell(np.zeros(3))
    with pytest.raises(TypeError, match="sequence of real numbers"):
        search.tell(["a"] * 8)
    search.tell([rosenbrock(row) for row in X])
    assert not search.done and search.result.evaluations == 8


def test_tell_after_the_end_says_so():
    ls = cmaes_ls.LocalSearch(rosenbrock, DIM, max_evals=8, seed=11)
    search = ls.start(X0, rosenbrock(X0), ls.new_state(0.4))
    search.tell([rosenbrock(row) for row in search.ask()])
    assert search.done
    with pytest.raises(ValueError, match=r"tell after the search ended \(search.done is True\)"):
        search.tell(np.zeros(8))
    search.tell(search.ask())  # no points, no values: nothing to refuse
    assert search.result.evaluations == 8


class FakeDaskClient:
    """What a dask Client does with map and gather: map submits each point
    and gives its future, gather waits for the values."""

    def __init__(self, pool, gathers=True):
        self.pool = pool
        if gathers:
            self.gather = lambda futures: [f.result() for f in futures]
            self.submit = pool.submit

    def map(self, f, points):
        return [self.pool.submit(f, x) for x in points]


def test_an_executor_whose_map_gives_futures():
    with ThreadPoolExecutor(2) as threads:
        assert by_batch("box", executor=FakeDaskClient(threads)) == by_apply("box")
        with pytest.raises(TypeError, match="executor.map gave Future objects, not values: "
                                            r".*client.get_executor\(\)"):
            by_batch("box", executor=FakeDaskClient(threads, gathers=False))


@pytest.mark.parametrize("returned,error,message", [
    (lambda X: np.zeros(len(X) + 1), ValueError, "must return 8 values (one per point), got shape (9,)"),
    (lambda X: 1.0, ValueError, "must return 8 values"),
    (lambda X: None, TypeError, "must return a sequence of real numbers, got NoneType"),
])
def test_vectorized_objective_returning_the_wrong_values(returned, error, message):
    ls = cmaes_ls.LocalSearch(returned, DIM, vectorized=True, max_evals=100)
    with pytest.raises(error, match=re.escape(message)):
        ls.apply(X0, 1.0, ls.new_state(0.4))
