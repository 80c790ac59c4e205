"""The module runs the C++ library's search, bit for bit: the search of
cmaes_test, a golden record, and sequences of apply calls on several states
against the same sequences in C++."""

import os
import struct
import subprocess
import sys

import pytest

from scenarios import abs_index, run_in_cpp, run_in_python

# cmaes_test's search, from Python, in a fresh interpreter that never seeds
# the random source (as the program does not): ten dimensions, every
# coordinate in [-5, 13], budget 1000, sigma 9, from the origin.
DRIVER = r"""
import struct, numpy as np, cmaes_ls
from scenarios import abs_index
ls = cmaes_ls.LocalSearch(lambda x: abs_index(x.tolist()), 10, lower=-5, upper=13, max_evals=1000)
state = ls.new_state(9.0)
x0 = np.zeros(10)
f0 = abs_index(x0.tolist())
x1, f1 = ls.apply(x0, f0, state)
print("Fitness antes de BL : %g" % f0)
print("Fitness despu\xe9s de BL : %g" % f1)
print("f", struct.pack(">d", f1).hex())
print("x" + "".join(" " + struct.pack(">d", v).hex() for v in x1.tolist()))
"""


def test_cmaes_test_search_gives_the_programs_bits():
    here = os.path.dirname(os.path.abspath(__file__))
    env = dict(os.environ, PYTHONPATH=os.environ["PYTHONPATH"] + os.pathsep + here,
               PYTHONIOENCODING="latin-1")  # the program's bytes are ISO 8859-1
    python = subprocess.run([sys.executable, "-c", DRIVER], capture_output=True, check=True,
                            cwd=here, env=env)
    lines = python.stdout.decode("latin-1").splitlines()

    program = subprocess.run([os.environ["CMAES_TEST_PROGRAM"]], capture_output=True, check=True)
    assert lines[:2] == program.stdout.decode("latin-1").splitlines()
    assert lines[:2] == ["Fitness antes de BL : 45", "Fitness despu\xe9s de BL : 0.0180657"]

    cpp = run_in_cpp(10, 0, 1000, "wide", "absindex", "zero", [9.0], [0], "none").splitlines()
    assert lines[2] == cpp[1]  # f, every bit
    assert lines[3] == cpp[2]  # x, every bit


# FNV-1a, as the golden records digest numbers (ints as 4 bytes, doubles as
# 8, little-endian).
class Digest:
    def __init__(self):
        self.h = 14695981039346656037

    def add_bytes(self, data):
        for c in data:
            self.h = ((self.h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF

    def add_int(self, v):
        self.add_bytes(struct.pack("<i", v))

    def add_double(self, v):
        self.add_bytes(struct.pack("<d", v))

    def text(self):
        return "%016x" % self.h


def digest_of(rows, cols, values):
    d = Digest()
    d.add_int(rows)
    if cols is not None:
        d.add_int(cols)
    for v in values:
        d.add_double(float(v))
    return d.text()


def golden_block(name):
    with open(os.environ["CMAES_GOLDEN_RECORDS"]) as f:
        blocks = f.read().split("case ")
    for block in blocks:
        if block.startswith(name + "\n"):
            return block
    raise AssertionError("no golden record " + name)


def test_golden_driver_record_bit_for_bit():
    import cmaes_ls

    # The golden record's case: the driver's problem from x_i = 0.25 i.
    n = 10
    points = Digest()

    def recorded(x):
        values = x.tolist()
        points.add_int(n)
        for v in values:
            points.add_double(v)
        f = abs_index(values)
        points.add_double(f)
        return f

    cmaes_ls.seed(0)
    ls = cmaes_ls.LocalSearch(recorded, n, lower=-5.0, upper=13.0, max_evals=1000)
    state = ls.new_state(9.0)
    x0 = [0.25 * i for i in range(n)]
    x1, f1 = ls.apply(x0, abs_index(x0), state)

    s = state
    got = [
        "  fitness %s sol %s" % (struct.pack(">d", f1).hex(), digest_of(n, None, x1)),
        "  sigma %s maxsigma %s" % (struct.pack(">d", s.sigma).hex(), struct.pack(">d", s.maxsigma).hex()),
        "  B %s BD %s C %s" % (digest_of(n, n, s.B.ravel()), digest_of(n, n, s.BD.ravel()),
                               digest_of(n, n, s.C.ravel())),
        "  D %s pc %s ps %s" % (digest_of(n, n, s.D), digest_of(n, 1, s.pc), digest_of(n, 1, s.ps)),
        "  evaluations 1000 %s" % points.text(),
    ]
    block = golden_block("n10_driver").splitlines()
    assert block[1] == "call 1: apply changed, 1000 evaluations"
    assert got[:4] == block[2:6]
    assert got[4] == block[7]


SEQUENCES = [
    # dim, seed, budget, box, objective, start, sigmas, order, finish
    pytest.param(2, 3, 60, "none", "sphere", "ramp", [1.0, 0.3], [0, 1, 0, 1, 1], "none", id="n2_free"),
    pytest.param(5, 12345, 97, "percoord", "rosenbrock", "ramp", [0.5, 2.0, 1.0],
                 [0, 1, 2, 2, 0, 1, 0], "none", id="n5_box_per_coordinate"),
    pytest.param(10, 7, 1000, "wide", "absindex", "zero", [9.0, 3.0], [0, 1, 0], "none",
                 id="n10_driver_box"),
    pytest.param(4, 11, 200, "percoord", "nanny", "ramp", [1.0, 0.5], [0, 1, 1, 0], "none",
                 id="n4_nan_and_inf"),
]


@pytest.mark.parametrize("dim,seed,budget,box,objective,start,sigmas,order,finish", SEQUENCES)
def test_apply_sequence_equals_cpp(dim, seed, budget, box, objective, start, sigmas, order, finish):
    args = (dim, seed, budget, box, objective, start, sigmas, order, finish)
    text, calls = run_in_python(*args)
    assert text == run_in_cpp(*args)
    assert calls == [budget] * len(order)


def test_stop_predicate_ends_the_search_as_in_cpp():
    args = (3, 5, 500, "none", "sphere", "zero", [1.0], [0, 0], "1e-6")
    text, calls = run_in_python(*args)
    assert text == run_in_cpp(*args)
    # Stopped early, then the second call stops before its first generation.
    assert 0 < calls[0] < 500
    assert calls[1] == 0


@pytest.mark.parametrize("args", [
    (4, 31, 53, "percoord", "rosenbrock", "ramp", [0.5, 1.5], [0, 1, 0], "none"),
    (3, 32, 400, "none", "nanny", "zero", [1.0], [0], "1e-4"),
], ids=["n4_box_budget_cut", "n3_nan_stop"])
def test_observer_sees_what_it_sees_in_cpp(args):
    text, calls = run_in_python(*args, observe=True)
    assert text == run_in_cpp(*args, observe=True)
    assert text.count("adapted 0\n") == (len(args[7]) if args[0] == 4 else 0)
    # The observer changes nothing: the results are those without it.
    plain, _ = run_in_python(*args)
    assert [l for l in text.splitlines() if l.startswith(("f ", "x ", "C "))] == \
        [l for l in plain.splitlines() if l.startswith(("f ", "x ", "C "))]
