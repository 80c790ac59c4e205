"""The opt-in choices of a search from Python: box= and update=, step sizes
per coordinate and an initial covariance in new_state, and inject in ask
and tell."""

import numpy as np
import pytest

import cmaes_ls


def face_sphere_problem(box, update, seen):
    lower = np.array([1.0, 1.0, -5, -5, -5])

    def f(x):
        seen.append(np.array(x))
        return float(np.dot(x, x))

    return cmaes_ls.LocalSearch(f, 5, lower, 5.0, 6000, seed=3, box=box, update=update), lower


@pytest.mark.parametrize("box", ["transform", "resample"])
@pytest.mark.parametrize("update", ["classic", "current"])
def test_box_methods_solve_the_face_active_sphere_inside_the_box(box, update):
    seen = []
    ls, lower = face_sphere_problem(box, update, seen)
    ls.finish = lambda best: best - 2.0 <= 1e-9
    x0 = np.array([3.0, 4.0, -2.0, 1.0, 2.0])
    x, f = ls.apply(x0, float(np.dot(x0, x0)), ls.new_state(2.5))
    assert f - 2.0 <= 1e-8
    assert float(np.dot(x, x)) == f
    points = np.array(seen)
    assert (points >= lower).all() and (points <= 5.0).all()


def test_the_default_is_classic_and_gives_the_same_bits_when_named():
    def f(x):
        return float(np.dot(x - 1, x - 1))

    results = []
    for kwargs in [{}, {"box": "classic", "update": "classic"}]:
        ls = cmaes_ls.LocalSearch(f, 4, -5.0, 5.0, 300, seed=9, **kwargs)
        x, fx = ls.apply(np.zeros(4), f(np.zeros(4)), ls.new_state(1.0))
        results.append((x.tobytes(), fx))
    assert results[0] == results[1]


@pytest.mark.parametrize("kwargs, error", [
    ({"box": "clip"}, ValueError), ({"box": 1}, TypeError),
    ({"update": "new"}, ValueError), ({"update": None}, TypeError)])
def test_unknown_choices_are_refused_naming_the_argument(kwargs, error):
    with pytest.raises(error, match=next(iter(kwargs))):
        cmaes_ls.LocalSearch(lambda x: 0.0, 2, **kwargs)


def test_sigma_per_coordinate_and_an_initial_covariance():
    ls = cmaes_ls.LocalSearch(lambda x: float(np.dot(x, x)), 3)
    state = ls.new_state([1.0, 0.5, 4.0])
    assert state.sigma == 1.0
    assert np.array_equal(state.C, np.diag([1.0, 0.25, 16.0]))
    cov = np.array([[4.0, 1.0, 0.0], [1.0, 2.0, 0.5], [0.0, 0.5, 1.0]])
    state = ls.new_state(0.5, cov=cov)
    assert np.array_equal(state.C, cov)
    assert np.allclose(state.BD @ state.BD.T, cov)
    with pytest.raises(ValueError, match="positive definite"):
        ls.new_state(1.0, cov=np.array([[1.0, 2, 0], [2, 1, 0], [0, 0, 1]]))
    with pytest.raises(ValueError):
        ls.new_state([1.0, 0.0, 1.0])
    with pytest.raises(ValueError):
        ls.new_state([1.0, 1.0])


def test_injected_points_come_first_in_the_next_generation_and_are_told():
    ls = cmaes_ls.LocalSearch(lambda x: float(np.dot(x, x)), 4, -5.0, 5.0, 200, seed=5,
                              update="current")
    x0 = np.array([1.0, -1.0, 0.5, 0.0])
    search = ls.start(x0, float(np.dot(x0, x0)), ls.new_state(1.0))
    X = search.ask()
    search.tell([float(np.dot(x, x)) for x in X])
    proposed = np.array([[0.9, -0.8, 0.4, 0.1], [0.0, 0.0, 0.0, 0.0]])
    search.inject(proposed)
    X = search.ask()
    assert np.allclose(X[:2], proposed, atol=1e-12)
    search.tell([float(np.dot(x, x)) for x in X])
    assert search.result.f == float(np.dot(X[1], X[1]))
    with pytest.raises(ValueError):
        search.inject(np.zeros((1, 3)))
