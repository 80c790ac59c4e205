"""Wrong arguments are Python errors with clear messages, raised before
anything is evaluated; the objective's own errors come out unchanged."""

import math
import pickle

import numpy as np
import pytest

import cmaes_ls


class Counting:
    def __init__(self):
        self.calls = 0

    def __call__(self, x):
        self.calls += 1
        return float(sum(v * v for v in x.tolist()))


def make(f, dim=3, **kw):
    return cmaes_ls.LocalSearch(f, dim, **kw)


CONSTRUCTION = [
    (dict(dim=0), ValueError, "dim must be between 1 and"),
    (dict(dim=2.5), TypeError, "dim must be an integer, got float"),
    (dict(dim=True), TypeError, "dim must be an integer, got bool"),
    (dict(dim="3"), TypeError, "dim must be an integer, got str"),
    (dict(lower=[-1, -1], upper=1), ValueError, "lower must have length 3 (the dimension), got 2"),
    (dict(lower=-1, upper=np.ones((3, 1))), ValueError, "upper must be one-dimensional, got shape (3, 1)"),
    (dict(lower=[0, 2, 0], upper=1), ValueError, "lower[1] = 2.0 is above upper[1] = 1.0"),
    (dict(lower=-1), ValueError, "lower and upper must be given together"),
    (dict(upper=1), ValueError, "lower and upper must be given together"),
    (dict(lower=[-1, math.nan, -1], upper=1), ValueError, "lower[1] is nan: bounds must be finite"),
    (dict(lower=math.inf, upper=math.inf), ValueError, "lower[0] is inf: bounds must be finite"),
    (dict(lower=-math.inf, upper=[1, 1, 1]), ValueError, "lower[0] is -inf: bounds must be finite"),
    (dict(lower=-1, upper=[1, math.inf, 1]), ValueError, "upper[1] is inf: bounds must be finite"),
    (dict(lower=[0, math.inf, 0], upper=1), ValueError, "lower[1] is inf: bounds must be finite"),
    (dict(lower=1, upper=-math.inf), ValueError, "upper[0] is -inf: bounds must be finite"),
    (dict(lower="abc", upper=1), TypeError, "lower must hold real numbers"),
    (dict(lower=-1, upper=[1, None, 1]), TypeError, "upper must hold real numbers"),
    (dict(lower=-1j, upper=1), TypeError, "lower must hold real numbers"),
    (dict(max_evals=-1), ValueError, "max_evals must be between 0 and"),
    (dict(max_evals=2**40), ValueError, "max_evals must be between 0 and"),
    (dict(max_evals=10.0), TypeError, "max_evals must be an integer, got float"),
]


@pytest.mark.parametrize("kwargs,error,message", CONSTRUCTION)
def test_construction_errors(kwargs, error, message):
    f = Counting()
    kwargs.setdefault("dim", 3)
    with pytest.raises(error) as e:
        cmaes_ls.LocalSearch(f, **kwargs)
    assert message in str(e.value)
    assert f.calls == 0


def test_objective_must_be_callable():
    with pytest.raises(TypeError, match="the objective must be callable, got int"):
        cmaes_ls.LocalSearch(42, 3)


@pytest.mark.parametrize("sigma,error,message", [
    (0.0, ValueError, "sigma must be positive and finite, got 0.0"),
    (-1.0, ValueError, "sigma must be positive and finite, got -1.0"),
    (math.nan, ValueError, "sigma must be positive and finite, got nan"),
    (math.inf, ValueError, "sigma must be positive and finite, got inf"),
    ("1", TypeError, "sigma must be a real number, got str"),
])
def test_state_errors(sigma, error, message):
    with pytest.raises(error) as e:
        make(Counting()).new_state(sigma)
    assert message in str(e.value)


APPLY = [
    (dict(x0=[0.0, 1.0]), ValueError, "x0 must have length 3 (the dimension), got 2"),
    (dict(x0=np.zeros((3, 3))), ValueError, "x0 must be one-dimensional, got shape (3, 3)"),
    (dict(x0=1.0), ValueError, "x0 must be one-dimensional, got shape ()"),
    (dict(x0=["a", "b", "c"]), TypeError, "x0 must hold real numbers, got list of dtype <U1"),
    (dict(x0=[1j, 0, 0]), TypeError, "x0 must hold real numbers"),
    (dict(x0=[True, False, True]), TypeError, "x0 must hold real numbers"),
    (dict(x0=None), TypeError, "x0 must hold real numbers, got NoneType"),
    (dict(x0=[0.0, math.nan, 0.0]), ValueError, "x0[1] is nan: the start of a search must be finite"),
    (dict(x0=[math.inf, 0.0, 0.0]), ValueError, "x0[0] is inf: the start of a search must be finite"),
    (dict(x0=[0.0, 0.0, -math.inf]), ValueError, "x0[2] is -inf: the start of a search must be finite"),
    (dict(f0="1.0"), TypeError, "f0 must be a real number, got str"),
    (dict(f0=None), TypeError, "f0 must be a real number, got NoneType"),
    (dict(f0=1 + 0j), TypeError, "f0 must be a real number, got complex"),
    (dict(state="other dim"), ValueError, "the state has dimension 2, this search has dimension 3"),
    (dict(state=None), TypeError, "state must be a cmaes_ls.State (from new_state), got NoneType"),
    (dict(state="cmaes-record 1\n"), TypeError, "state must be a cmaes_ls.State (from new_state), got str"),
]


@pytest.mark.parametrize("change,error,message", APPLY)
def test_apply_errors_come_before_any_evaluation(change, error, message):
    f = Counting()
    ls = make(f, lower=-1, upper=1)
    args = dict(x0=np.zeros(3), f0=0.0, state=ls.new_state(0.5))
    if change.get("state") == "other dim":
        change = dict(state=make(f, dim=2).new_state(0.5))
    args.update(change)
    with pytest.raises(error) as e:
        ls.apply(args["x0"], args["f0"], args["state"])
    assert message in str(e.value)
    assert f.calls == 0


@pytest.mark.parametrize("returned", [None, "1.0", [1.0], 1j, True, object()])
def test_objective_returning_no_number_is_a_type_error(returned):
    ls = make(lambda x: returned, max_evals=50)
    with pytest.raises(TypeError, match="the objective must return a real number, got "):
        ls.apply([0.1, 0.2, 0.3], 1.0, ls.new_state(1.0))


@pytest.mark.parametrize("returned,message", [
    (np.zeros(2), "got an array of 2 values (shape (2,))"),
    (np.ones((2, 3)), "got an array of 6 values (shape (2, 3))"),
    (np.array([]), "got an array of 0 values (shape (0,))"),
])
def test_objective_returning_several_values_says_so(returned, message):
    ls = make(lambda x: returned, max_evals=50)
    with pytest.raises(TypeError) as e:
        ls.apply([0.1, 0.2, 0.3], 1.0, ls.new_state(1.0))
    assert str(e.value) == "the objective must return one real number, " + message


class Refused(Exception):
    pass


def test_objective_exception_propagates_unchanged_and_x0_is_untouched():
    raised = Refused("no")
    calls = []

    def f(x):
        calls.append(x.copy())
        if len(calls) == 5:
            raise raised
        return 1.0 + float(x[0])

    ls = make(f, lower=-1, upper=1, max_evals=100)
    x0 = np.array([0.25, -0.5, 0.75])
    with pytest.raises(Refused) as e:
        ls.apply(x0, 1.25, ls.new_state(0.5))
    assert e.value is raised
    assert len(calls) == 5
    assert x0.tolist() == [0.25, -0.5, 0.75]


def test_search_after_a_failed_one_works():
    failing = [True]

    def f(x):
        if failing[0]:
            raise Refused("first search fails")
        return float(sum(v * v for v in x.tolist()))

    ls = make(f, max_evals=60)
    with pytest.raises(Refused):
        ls.apply([1.0, 1.0, 1.0], 3.0, ls.new_state(0.5))
    failing[0] = False
    x1, f1 = ls.apply([1.0, 1.0, 1.0], 3.0, ls.new_state(0.5))
    assert f1 < 3.0
    assert f1 == f(x1)


def test_finish_errors():
    ls = make(Counting())
    with pytest.raises(TypeError, match="finish must be callable, got float"):
        ls.finish = 1e-8

    def finish(best):
        raise Refused("stop asking")

    ls.finish = finish
    with pytest.raises(Refused, match="stop asking"):
        ls.apply([1.0, 2.0, 3.0], 14.0, ls.new_state(1.0))


def test_observer_errors():
    ls = make(Counting(), max_evals=40)
    with pytest.raises(TypeError, match="observer must be callable, got list"):
        ls.observer = []
    raised = Refused("seen enough")

    def observer(g):
        if g.generation == 2:
            raise raised

    ls.observer = observer
    x0 = np.array([1.0, 2.0, 3.0])
    with pytest.raises(Refused) as e:
        ls.apply(x0, 14.0, ls.new_state(1.0))
    assert e.value is raised and x0.tolist() == [1.0, 2.0, 3.0]


def test_a_search_inside_the_objective_is_refused():
    outer = None

    def f(x):
        outer.apply(x, 0.0, outer.new_state(1.0))
        return 0.0

    outer = make(f, max_evals=20)
    with pytest.raises(RuntimeError, match="already running") as e:
        outer.apply([0.0, 0.0, 0.0], 0.0, outer.new_state(1.0))
    # The note on the best point so far, once.
    assert [n.startswith("cmaes_ls: the best point so far") for n in e.value.__notes__] == [True]


def test_a_search_on_the_state_in_use_inside_the_objective_is_refused():
    other = make(Counting(), max_evals=20, seed=2)
    state = None

    def f(x):
        other.apply(x, 0.0, state)
        return 0.0

    outer = make(f, max_evals=20)
    state = outer.new_state(1.0)
    before = pickle.dumps(state)
    with pytest.raises(RuntimeError, match="this State is in use by a search that has not ended"):
        outer.apply([0.0, 0.0, 0.0], 0.0, state)
    # Refused before it changed anything; the state serves again afterwards.
    assert pickle.dumps(state) == before
    other.apply([0.0, 0.0, 0.0], 0.0, state)


def test_a_state_stays_taken_by_a_search_until_it_is_done():
    ls = make(Counting(), max_evals=12)
    state = ls.new_state(1.0)
    search = ls.start([0.0, 0.0, 0.0], 0.0, state)
    uses = [lambda: ls.apply([0.0, 0.0, 0.0], 0.0, state),
            lambda: ls.start([0.0, 0.0, 0.0], 0.0, state),
            lambda: state.reset(1.0)]
    for use in uses:
        with pytest.raises(RuntimeError, match="State"):
            use()
    pickle.dumps(state)  # reading it between calls is safe
    while not search.done:
        X = search.ask()
        search.tell([float(np.dot(x, x)) for x in X])
    for use in uses:
        use()


def test_a_dropped_search_gives_its_state_back():
    ls = make(Counting(), max_evals=12)
    state = ls.new_state(1.0)
    search = ls.start([0.0, 0.0, 0.0], 0.0, state)
    del search
    ls.apply([0.0, 0.0, 0.0], 0.0, state)


@pytest.mark.parametrize("seed,error,message", [
    (-1, ValueError, "seed must be between 0 and 4294967295, got -1"),
    (2**32, ValueError, "seed must be between 0 and 4294967295, got 4294967296"),
    (1.5, TypeError, "seed must be an integer, got float"),
])
def test_seed_errors(seed, error, message):
    with pytest.raises(error) as e:
        cmaes_ls.seed(seed)
    assert message in str(e.value)


NEVER_CONSTRUCTED = {
    "State.__new__": lambda: cmaes_ls.State.__new__(cmaes_ls.State),
    "LocalSearch.__new__": lambda: cmaes_ls.LocalSearch.__new__(cmaes_ls.LocalSearch),
    "Generation.__new__": lambda: cmaes_ls.Generation.__new__(cmaes_ls.Generation),
    "pickle without state": lambda: pickle.loads(b"\x80\x02ccmaes_ls\nState\n)\x81."),
}

FIRST_USES = {
    "State": [lambda s: s.dim, lambda s: s.sigma, lambda s: s.C, lambda s: s.reset(1.0),
              repr, pickle.dumps],
    "LocalSearch": [lambda ls: ls.dim, lambda ls: ls.new_state(1.0), lambda ls: ls.lower,
                    lambda ls: ls.apply([0.0], 0.0, None), lambda ls: setattr(ls, "max_evals", 3)],
    "Generation": [lambda g: g.generation, lambda g: g.mean, repr],
}


@pytest.mark.parametrize("made_by", NEVER_CONSTRUCTED)
def test_objects_never_constructed_raise_type_error_at_any_first_use(made_by):
    obj = NEVER_CONSTRUCTED[made_by]()
    for use in FIRST_USES[type(obj).__name__]:
        with pytest.raises(TypeError, match="object was never initialised"):
            use(NEVER_CONSTRUCTED[made_by]())
        with pytest.raises(TypeError, match="object was never initialised"):
            use(obj)


@pytest.mark.parametrize("made_by", ["State.__new__", "pickle without state"])
def test_apply_refuses_a_state_never_constructed(made_by):
    f = Counting()
    ls = make(f, lower=-1, upper=1)
    with pytest.raises(TypeError, match="cmaes_ls.State object was never initialised"):
        ls.apply(np.zeros(3), 0.0, NEVER_CONSTRUCTED[made_by]())
    assert f.calls == 0
