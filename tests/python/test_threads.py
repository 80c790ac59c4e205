"""Searches of different LocalSearch objects, each with its own seed, run
in threads at the same time and give the bits they give one after another;
the library works without the GIL; a second search of one object, or of the
process-wide random source, at the same time is refused."""

import threading

import numpy as np
import pytest

import cmaes_ls

DIM = 12


def objective(x):
    return float(np.dot(x - 0.3, x - 0.3) + np.sum(np.cos(3.0 * x)))


def search(seed, budget=2000):
    ls = cmaes_ls.LocalSearch(objective, DIM, lower=-2, upper=2, max_evals=budget, seed=seed)
    state = ls.new_state(0.6)
    x, f = ls.apply(np.zeros(DIM), objective(np.zeros(DIM)), state)
    return x.tobytes(), f, state.__getstate__(), ls.random_state()


def test_eight_threads_give_the_sequential_bits():
    sequential = [search(seed) for seed in range(8)]
    results = [None] * 8

    def run(i):
        results[i] = search(i)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == sequential
    assert len({r[0] for r in results}) == 8


def test_other_threads_run_while_the_library_works():
    # np.sum keeps the GIL for its call only: a thread that counts gets the
    # interpreter only while the library runs without it.
    counted = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    ls = cmaes_ls.LocalSearch(np.sum, 60, lower=-1, upper=1, max_evals=6000, seed=1)
    counter.start()
    try:
        before = counted[0]
        ls.apply(np.zeros(60), 0.0, ls.new_state(0.5))
        during = counted[0] - before
    finally:
        stop.set()
        counter.join()
    assert during > 0


@pytest.mark.parametrize("second", ["same object", "process-wide source"])
def test_a_second_search_at_the_same_time_is_refused(second):
    inside, release = threading.Event(), threading.Event()

    def waiting(x):
        inside.set()
        release.wait(30)
        return objective(x)

    first = cmaes_ls.LocalSearch(waiting, DIM, max_evals=20,
                                 seed=None if second == "process-wide source" else 5)
    other = first if second == "same object" else cmaes_ls.LocalSearch(objective, DIM)
    worker = threading.Thread(target=lambda: first.apply(np.zeros(DIM), 1.0, first.new_state(1.0)))
    worker.start()
    try:
        assert inside.wait(30)
        with pytest.raises(RuntimeError, match="already running"):
            other.apply(np.zeros(DIM), 1.0, other.new_state(1.0))
        # A seeded search of another object may run meanwhile.
        assert search(3, budget=50)[1] <= objective(np.zeros(DIM))
    finally:
        release.set()
        worker.join()


def waiting_search(seed=5):
    """A seeded search in a thread, held inside its first objective call
    until release is set."""
    inside, release = threading.Event(), threading.Event()

    def waiting(x):
        inside.set()
        release.wait(30)
        return objective(x)

    ls = cmaes_ls.LocalSearch(waiting, DIM, max_evals=20, seed=seed)
    state = ls.new_state(1.0)
    worker = threading.Thread(target=lambda: ls.apply(np.zeros(DIM), 1.0, state))
    return ls, state, worker, inside, release


def test_one_state_in_two_searches_at_the_same_time_is_refused():
    ls, state, worker, inside, release = waiting_search()
    other = cmaes_ls.LocalSearch(objective, DIM, max_evals=20, seed=6)
    worker.start()
    try:
        assert inside.wait(30)
        with pytest.raises(RuntimeError, match="this State is in use by a search"):
            other.apply(np.zeros(DIM), 1.0, state)
        with pytest.raises(RuntimeError, match="this State is in use by a search"):
            other.start(np.zeros(DIM), 1.0, state)
        # Its record changes meanwhile: it is not read from here either.
        for read in [lambda: state.sigma, lambda: state.C, lambda: state.__getstate__(), repr]:
            with pytest.raises(RuntimeError, match="being adapted by a search in another thread"):
                read(state) if read is repr else read()
    finally:
        release.set()
        worker.join()
    assert state.sigma > 0 and other.apply(np.zeros(DIM), 1.0, state)[1] <= 1.0


def test_the_random_state_of_a_running_search_is_left_alone():
    ls, state, worker, inside, release = waiting_search()
    before = ls.random_state()
    worker.start()
    try:
        assert inside.wait(30)
        with pytest.raises(RuntimeError, match="set_random_state\\(\\) while a search of this"):
            ls.set_random_state(before)
        with pytest.raises(RuntimeError, match="random_state\\(\\) while a search of this"):
            ls.random_state()
    finally:
        release.set()
        worker.join()
    # Once it has ended, both serve again: the search replays from before.
    after = ls.random_state()
    ls.set_random_state(before)
    assert ls.random_state() == before != after


def test_the_process_wide_source_is_left_alone_while_a_search_draws_from_it():
    calls = []

    def f(x):
        for call in [lambda: cmaes_ls.set_random_state(cmaes_ls.random_state()),
                     lambda: cmaes_ls.seed(3)]:
            with pytest.raises(RuntimeError, match="while a search draws from the process-wide"):
                call()
        calls.append(1)
        return objective(x)

    ls = cmaes_ls.LocalSearch(f, DIM, max_evals=10)
    ls.apply(np.zeros(DIM), 1.0, ls.new_state(1.0))
    assert len(calls) == 10
    cmaes_ls.seed(3)
