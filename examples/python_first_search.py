#!/usr/bin/python3
"""The local search from Python: a search in a box with a stop predicate, a
second search that continues the first one's state, and a resume of that
second search from a pickled state and a saved random state."""
import pickle

import numpy as np

import cmaes_ls


def shifted_sphere(x):  # x: a read-only float64 array of length 4
    return float(np.sum((x - 1.5) ** 2))


cmaes_ls.seed(12345)
ls = cmaes_ls.LocalSearch(shifted_sphere, 4, lower=-5.0, upper=[5, 5, 5, 2], max_evals=300)
ls.finish = lambda best: best < 1e-12  # no need to go on

x0 = np.zeros(4)
state = ls.new_state(2.0)  # one state per solution, kept between searches
x1, f1 = ls.apply(x0, shifted_sphere(x0), state)
print("first search:  f = %.3e at %s" % (f1, np.array2string(x1, precision=4)))

checkpoint = pickle.dumps((x1, f1, state, cmaes_ls.random_state()))
x2, f2 = ls.apply(x1, f1, state)
print("second search: f = %.3e, sigma now %.3g" % (f2, state.sigma))

x1, f1, saved_state, random_state = pickle.loads(checkpoint)
cmaes_ls.set_random_state(random_state)
x2_again, f2_again = ls.apply(x1, f1, saved_state)
print("resumed second search, same bits:", x2_again.tobytes() == x2.tobytes() and f2_again == f2)
