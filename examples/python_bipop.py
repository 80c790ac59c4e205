"""minimize as pycma's fmin2: BIPOP restarts on the 10-D Styblinski-Tang
function in the box [-5, 5]^10 (2^10 local minima; the global one, near
-391.66, where every coordinate is near -2.9035), each search from a start
drawn in the box, all of it from one seed."""

import numpy as np

import cmaes_ls


def styblinski_tang(x):
    # Plain float arithmetic, so that the values are the same on every machine.
    return 0.5 * sum(v * v * v * v - 16 * v * v + 5 * v for v in x.tolist())


r = cmaes_ls.minimize(styblinski_tang, None, 2.0, lower=[-5] * 10, upper=[5] * 10, seed=1,
                      restarts=9, bipop=True, max_evals=200000, ftarget=-391.6616,
                      box="transform", update="current")
for s in r.searches:
    print("%-5s popsize %4d sigma0 %-6.3g %6d evaluations, f = %-9.7g stop %s" % (
        s["regime"], s["popsize"], s["sigma0"], s["evaluations"], s["f"], s["stop"]))
print("f = %.7g after %d evaluations (the best at %d), %d restarts" % (
    r.f, r.evaluations, r.evaluations_at_best, r.restarts))
print("x near %.4f, the last step sizes up to %.1e" % (r.x.mean(), r.stds.max()))
