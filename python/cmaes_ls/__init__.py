"""CMA-ES local search with a persistent state per solution: the C++
library's search, bit for bit, for numpy callers.

    ls = cmaes_ls.LocalSearch(f, dim, lower=None, upper=None, max_evals=1000)
    state = ls.new_state(sigma)
    x1, f1 = ls.apply(x0, f0, state)
"""

from __future__ import annotations

import dataclasses
import math
from concurrent.futures import Executor
from typing import Any, Callable, Dict, List, NamedTuple, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _core
from ._core import Generation, Search, State

__version__: str = _core.__version__

__all__ = ["Generation", "LocalSearch", "MinimizeResult", "Result", "STOP_RULES", "Search", "State",
           "StopRule", "default_popsize", "minimize", "random_state", "seed", "set_random_state",
           "__version__"]

# The types the signatures name.
Objective = Callable[[npt.NDArray[np.float64]], Any]
Bound = Union[float, npt.ArrayLike]
StopRules = Dict[str, float]


class StopRule(NamedTuple):
    """One stop rule of the library's table: its key in stop, the reason
    a search it ends gives, its kind ("threshold": a non-negative number,
    "count": a whole number of generations), and when it ends a search."""

    name: str
    reason: str
    kind: str
    meaning: str


# The library's stop rules, in the order a search tests them.
STOP_RULES: Tuple[StopRule, ...] = tuple(StopRule(*row) for row in _core.stop_rules())


def default_popsize(n: int) -> int:
    """The default offspring per generation in dimension n: 4 + floor(3 ln
    n), as the library computes it."""
    return _core.default_popsize(n)


def _quoted_reasons() -> str:
    reasons = ["budget", "finish"] + [rule.reason for rule in STOP_RULES]
    return ", ".join('"%s"' % r for r in reasons[:-1]) + ' or "%s"' % reasons[-1]


@dataclasses.dataclass(frozen=True)
class Result:
    __doc__ = ("How a search ended: the best point and its fitness, the objective values it "
               "used, its generations, why it ended (%s), whether it improved on the start, and "
               "the state it adapted." % _quoted_reasons())

    x: npt.NDArray[np.float64]
    f: float
    evaluations: int
    generations: int
    reason: str
    improved: bool
    state: State


def _with_best_so_far(error: BaseException, problem: "LocalSearch") -> None:
    """Lets an exception out of a search carry the best point so far."""
    x, f = problem._best_so_far()
    # A search refused inside another one's objective, or an exception out
    # of a nested search, already carries the point.
    if x is None or hasattr(error, "best_x"):
        return
    error.best_x, error.best_f = x, f
    error.add_note("cmaes_ls: the best point so far, f = %r: error.best_x" % f)


class LocalSearch(_core.LocalSearch):
    __doc__ = """CMA-ES local search of f (f(x) -> float, x a read-only float64 array
    of length dim) in dimension dim, optionally in the box [lower, upper]
    (finite scalars or arrays of length dim), with max_evals objective calls
    per apply.

    popsize: offspring per generation (None: default_popsize(dim), 4 +
    floor(3 ln dim)). seed: a random source of this search's own (None: the
    process-wide one). stop: stop rules, all off unless given (%s; see
    STOP_RULES). vectorized: f takes a k x dim array and returns k values.
    executor: the points of a generation go through executor.map(f, points)
    (a concurrent.futures.Executor). box: how the points evaluated are kept
    in the box, "classic" (the default), "transform" (pycma's BoundTransform)
    or "resample" (the cmaes package's way); update: "classic" (the default)
    or "current" (Hansen's tutorial, with the active covariance update).
    threads: for the linear algebra from dim 192 on (every count gives the
    same bits). decomposition_interval: C decomposed every this many
    generations (0: every one; -1: pycma's lazy gap).""" % ", ".join(
        rule.name for rule in STOP_RULES)

    def __init__(self, f: Objective, dim: int, lower: Optional[Bound] = None,
                 upper: Optional[Bound] = None, max_evals: int = 1000, *,
                 popsize: Optional[int] = None, seed: Optional[int] = None,
                 stop: Optional[StopRules] = None, vectorized: bool = False,
                 executor: Optional[Executor] = None, box: str = "classic",
                 update: str = "classic", threads: int = 1,
                 decomposition_interval: int = 0) -> None:
        """The problem: objective, dimension, box (both bounds or none),
        budget of objective calls per apply, and the options above."""
        super().__init__(f, dim, lower, upper, max_evals, popsize, seed, stop, vectorized,
                         executor, box, update)
        self._set_threads(threads)
        self._set_decomposition_interval(decomposition_interval)
        self._arguments = dict(f=f, dim=dim, lower=lower, upper=upper, popsize=popsize,
                               seed=seed, stop=stop, vectorized=vectorized, executor=executor,
                               box=box, update=update, threads=threads,
                               decomposition_interval=decomposition_interval)

    def __reduce__(self):
        """Pickled as made, with its predicate, observer and budget as they
        are now, and with its own random source's state when it has a
        seed (the objective and an executor must be picklable)."""
        seeded = self._arguments["seed"] is not None
        return (_restored_local_search, (self._arguments, self.max_evals, self.finish,
                                         self.observer,
                                         self.random_state() if seeded else None))

    def new_state(self, sigma: Union[float, npt.ArrayLike],
                  cov: Optional[npt.ArrayLike] = None) -> State:
        """A fresh state for one solution: identity covariance, step size
        sigma. sigma may be dim step sizes, one per coordinate (pycma's
        CMA_stds with step size 1); cov, a dim x dim symmetric positive
        definite matrix, is the initial covariance instead of the identity."""
        return super().new_state(sigma, cov)

    def apply(self, x0: npt.ArrayLike, f0: float,
              state: State) -> tuple[npt.NDArray[np.float64], float]:
        """One search from x0, whose fitness is f0, continuing state.
        Returns (x1, f1): the best point as a new array and its fitness; x0
        is not modified. The search calls the objective, finish and
        observer set when it began. Ctrl-C (any signal whose handler
        raises) ends it at the next generation, leaving state as usable as
        after a whole search. An exception out of the search (the
        objective's, the observer's, KeyboardInterrupt) carries the best
        point so far as best_x and best_f."""
        try:
            return super().apply(x0, f0, state)
        except BaseException as error:
            _with_best_so_far(error, self)
            raise

    def start(self, x0: npt.ArrayLike, f0: float, state: State) -> Search:
        """A search from x0 (fitness f0) with state that the caller drives:
        X = search.ask(), search.tell(values), until search.done; the same
        bits as apply."""
        return Search(self, x0, f0, state)

    def random_state(self) -> str:
        """The whole state of the random source this search draws from
        (its own with a seed, else the process-wide one), as text."""
        return super().random_state()

    def set_random_state(self, state: str) -> None:
        """Puts that random source back to a state from random_state."""
        super().set_random_state(state)

    @property
    def last_result(self) -> Optional[Result]:
        """The Result of the last apply that ended normally, or None."""
        last = self._last_result()
        return None if last is None else Result(*last)


@dataclasses.dataclass(frozen=True)
class MinimizeResult(Result):
    """A whole run of minimize. Result's fields: x and f, the best point
    evaluated and its value; evaluations, every objective call (start
    points included); generations, of all searches; reason, why the last
    search ended; improved, f below the first start's value; state, the
    last search's. Besides them: the last search's mean and step sizes per
    coordinate (stds, sigma * sqrt(C_ii)) at its end, evaluations_at_best
    (the call that gave f), restarts (searches after the first), and
    searches: one dict per search with its regime ("first", "large",
    "small"), popsize, sigma0, x0, f0, f, evaluations, generations and
    stop, the rules that fired with their values."""

    mean: npt.NDArray[np.float64]
    stds: npt.NDArray[np.float64]
    evaluations_at_best: int
    restarts: int
    searches: List[Dict[str, Any]]


def minimize(f: Objective, x0: Optional[npt.ArrayLike], sigma0: float,
             lower: Optional[Bound] = None, upper: Optional[Bound] = None,
             max_evals: Optional[int] = None, seed: Optional[int] = None,
             stop: Optional[StopRules] = None, *, restarts: int = 0, incpopsize: float = 2,
             bipop: bool = False, popsize: Optional[int] = None,
             ftarget: Optional[float] = None, maxiter: Optional[int] = None,
             vectorized: bool = False, executor: Optional[Executor] = None,
             box: str = "classic", update: str = "classic", threads: int = 1,
             decomposition_interval: int = 0) -> MinimizeResult:
    """Minimises f from x0 with step size sigma0, as pycma's fmin2 does:
    restarts restarts after the first search, each with incpopsize times
    the population (IPOP), or with bipop=True interleaved with
    small-population searches (BIPOP; those are not counted). Restarts
    start uniformly in the box [lower, upper] (x0=None: the first too),
    without a box from x0. Each search stops by pycma's default rules
    (tolfun 1e-11, tolx 1e-11, tolupsigma 1e20, max_condition 1e14,
    stagnation 100 + 100 N^1.5 / popsize generations, maxiter 100 + 150
    (N + 3)^2 / sqrt(popsize) generations); stop overrides them (0: off).
    max_evals bounds all searches together (None: no bound), ftarget ends
    the run when reached; seed makes the whole run reproducible. popsize,
    vectorized, executor, box, update, threads and decomposition_interval
    as for LocalSearch (box="transform" or "resample" for restarts in a
    box)."""
    problem = LocalSearch(f, _dimension(x0, lower, upper), lower, upper, 0, seed=0, vectorized=vectorized,
                          executor=executor, box=box, update=update, threads=threads,
                          decomposition_interval=decomposition_interval)
    fields = _core._minimize(problem, x0, sigma0, restarts, incpopsize, bipop, popsize, max_evals,
                             maxiter, ftarget, _core._draw_seed() if seed is None else seed, stop)
    return MinimizeResult(*fields)


def _dimension(x0: Optional[npt.ArrayLike], lower: Optional[Bound],
               upper: Optional[Bound]) -> int:
    """The length of x0, else of a bound given as an array."""
    for given in (x0, lower, upper):
        if given is not None and np.ndim(given) > 0:
            return int(np.asarray(given).size)
    if x0 is not None:
        return 1
    raise ValueError("minimize: x0=None needs a bound given as an array (its length is the "
                     "dimension)")


def _restored_local_search(arguments, max_evals, finish, observer, random_state):
    problem = LocalSearch(max_evals=max_evals, **arguments)
    problem.finish, problem.observer = finish, observer
    if random_state is not None:
        problem.set_random_state(random_state)
    return problem


def _search_reduce(self):
    """A Search pickles between tell and ask as its problem, its state and
    the library's exact text of the search; unpickling runs the search
    again on the values told, without the objective, and goes on with the
    same bits."""
    text, best_x, best_f = self._saved()
    return (_resumed_search, (self._problem, self._state, text, best_x, best_f))


def _resumed_search(problem, state, text, best_x, best_f):
    return _core._resume_search(problem, state, text, best_x, best_f)


Search.__reduce__ = _search_reduce


# The compiled methods of Search, with their typed signatures.
_compiled_ask, _compiled_tell, _compiled_inject = Search.ask, Search.tell, Search.inject


def _ask(self) -> npt.NDArray[np.float64]:
    """The points to evaluate next, a k x dim array (k at most the
    population size; 0 rows once done)."""
    return _compiled_ask(self)


def _tell(self, values: npt.ArrayLike) -> None:
    """The objective values of the points asked, in their order."""
    _compiled_tell(self, values)


def _inject(self, points: npt.ArrayLike) -> None:
    """Points (a k x dim array, or one point) that take the place of the
    first offspring of the next generation asked for, as pycma's inject: a
    step from the mean longer than sqrt(dim) + 2 dim / (dim + 2) in the
    distribution's own norm is shortened to it. Their values are told like
    any other."""
    _compiled_inject(self, points)


def _result(self) -> Result:
    """The search's Result: so far, and final once done."""
    return Result(*self._result())


for _name, _function in [("ask", _ask), ("tell", _tell), ("inject", _inject)]:
    _function.__name__, _function.__qualname__ = _name, "Search." + _name
    setattr(Search, _name, _function)
Search.result = property(_result)
del _name, _function


# State is made by the compiled code (new_state, unpickling), so its one
# method gets its typed signature in place.
_compiled_reset = State.reset


def _reset(self, sigma: float) -> None:
    """Back to identity covariance and zero paths with step size sigma."""
    _compiled_reset(self, sigma)


_reset.__name__ = "reset"
_reset.__qualname__ = "State.reset"
State.reset = _reset


def seed(seed: int) -> None:
    """Seeds the random source that every search draws from (one per
    process, shared by all searches)."""
    _core.seed(seed)


def random_state() -> str:
    """The random source's whole state, as text that set_random_state takes
    back."""
    return _core.random_state()


def set_random_state(state: str) -> None:
    """Puts the random source back to a state from random_state: the
    following searches draw exactly what they drew after it was taken. A
    damaged state raises ValueError and changes nothing."""
    _core.set_random_state(state)
