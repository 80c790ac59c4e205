"""The ask/tell example with a process pool: its search through the pool
has the bits of the one evaluating point by point and of apply, and the
program prints its result, that agreement and a speed-up that is the ratio
of the two times it prints."""

import os
import re
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import cmaes_ls

sys.path.insert(0, os.environ["CMAES_LS_EXAMPLES"])
import ask_tell_pool as example  # noqa: E402


def test_the_pool_gives_the_bits_of_one_by_one_and_of_apply():
    alone = example.search(example.one_by_one)
    with ProcessPoolExecutor(3) as pool:
        pooled = example.search(example.through(pool, 3))
    ls = cmaes_ls.LocalSearch(example.simulation, example.DIM, max_evals=example.BUDGET,
                              seed=example.SEED)
    x0 = np.zeros(example.DIM)
    x, f = ls.apply(x0, example.simulation(x0), ls.new_state(0.5))
    for r in (alone, pooled):
        assert (r.x.tobytes(), r.f, r.evaluations, r.reason) == (x.tobytes(), f, example.BUDGET,
                                                                  "budget")


@pytest.mark.parametrize("workers", ["1", "3"])
def test_the_program_prints_agreement_and_its_speed_up(workers):
    done = subprocess.run([sys.executable, example.__file__, "--workers", workers],
                          capture_output=True, text=True, check=True)
    assert done.stderr == ""
    result, agreement, times = done.stdout.splitlines()
    assert re.fullmatch(r"f = \S+ after 400 evaluations \(budget\)", result)
    assert agreement == "the pool's search, the same bits: True"
    m = re.fullmatch(r"one by one (\S+) s, %s workers (\S+) s: (\S+) times faster" % workers,
                     times)
    assert m, times
    alone, pooled, speed_up = map(float, m.groups())
    assert alone >= 0.4  # 400 points of a millisecond each, one after another
    assert abs(speed_up - alone / pooled) <= 0.01 + 0.001 * alone / pooled ** 2
