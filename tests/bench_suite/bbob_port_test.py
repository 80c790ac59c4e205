"""The bbob suite of the C++ library (through libbench_suite_c.so) against
bbob_port.py, a separate Python port of COCO's documented functions and
generator: f_opt, x_opt and f(x) - f_opt at random points, to 1e-12
relative; and f_opt of instance 1 against the values COCO's data files
print for it."""
import ctypes
import math
import os
import random

import pytest

import bbob_port

NAMES = ["sphere", "ellipsoid", "rastrigin", "buche_rastrigin", "linear_slope",
         "attractive_sector", "step_ellipsoid", "rosenbrock", "rosenbrock_rotated",
         "ellipsoid_rotated", "discus", "bent_cigar", "sharp_ridge", "different_powers",
         "rastrigin_rotated", "weierstrass", "schaffers", "schaffers_ill",
         "griewank_rosenbrock", "schwefel", "gallagher_101", "gallagher_21", "katsuura",
         "lunacek"]

# Fopt of instance 1 of f1 to f24, as the headers of COCO's .dat files give it.
PUBLISHED_FOPT_INSTANCE_1 = [79.48, -209.88, -462.09, -462.09, -9.21, 35.9, 92.94, 149.15,
                             123.83, -54.94, 76.27, -621.11, 29.97, -52.35, 1000.0, 71.35,
                             -16.94, -16.94, -102.55, -546.5, 40.78, -1000.0, 6.87, 102.61]

# (dimension, instance) per function: every function in four dimensions,
# with instances of COCO's years (1-15 of 2010, 41-50 of 2015, 101-110 of 2023).
CASES = [(f, n, inst) for f in range(1, 25)
         for n, inst in ((2, 1 + f % 5), (5, 7), (10, 15 + f), (40, 101 + f % 10))]
TOLERANCE = 1e-12
# The rotations of the two sides differ in their last bits from n = 40 on
# (each side takes its own log and cos for the normals). Far from the
# optimum two functions magnify that beyond 1e-12: Griewank-Rosenbrock's
# cos(s_i) of terms up to 1e6, and Katsuura's 32 binary digits of each z_i.
# Their points lie within 1 of x_opt.
NEAR_OPTIMUM = {19, 23}


@pytest.fixture(scope="module")
def lib():
    path = os.environ.get("BENCH_SUITE_C", "build/suite_runs/libbench_suite_c.so")
    lib = ctypes.CDLL(path)
    lib.bbob_suite_open.restype = ctypes.c_void_p
    lib.bbob_suite_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
    for name in ("bbob_suite_value", "bbob_suite_fopt"):
        getattr(lib, name).restype = ctypes.c_double
    lib.bbob_suite_value.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.bbob_suite_fopt.argtypes = [ctypes.c_void_p]
    lib.bbob_suite_optimum.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.bbob_suite_close.argtypes = [ctypes.c_void_p]
    return lib


class Cpp:
    def __init__(self, lib, f, n, inst):
        self.lib, self.n = lib, n
        self.handle = lib.bbob_suite_open(NAMES[f - 1].encode(), n, inst)
        assert self.handle, "refused: %s %d %d" % (NAMES[f - 1], n, inst)

    def value(self, x):
        return self.lib.bbob_suite_value(self.handle, (ctypes.c_double * self.n)(*x))

    def fopt(self):
        return self.lib.bbob_suite_fopt(self.handle)

    def xopt(self):
        out = (ctypes.c_double * self.n)()
        self.lib.bbob_suite_optimum(self.handle, out)
        return list(out)

    def close(self):
        self.lib.bbob_suite_close(self.handle)


def close(a, b):
    return math.isclose(a, b, rel_tol=TOLERANCE, abs_tol=TOLERANCE)


def test_fopt_of_instance_1_is_cocos(lib):
    for f, published in enumerate(PUBLISHED_FOPT_INSTANCE_1, start=1):
        problem = Cpp(lib, f, 2, 1)
        assert problem.fopt() == published, NAMES[f - 1]
        assert bbob_port.f_opt(f, 1) == published
        problem.close()


@pytest.mark.parametrize("f,n,inst", CASES)
def test_instance_agrees_with_the_port(lib, f, n, inst):
    port = bbob_port.Instance(f, n, inst)
    problem = Cpp(lib, f, n, inst)
    try:
        assert close(problem.fopt(), port.fopt)
        assert all(close(a, b) for a, b in zip(problem.xopt(), port.xopt)), "x_opt"
        rng = random.Random(1000 * f + 10 * n + inst)
        # Points in the domain and a few beyond it, where the penalties act.
        for spread in (5.0, 5.0, 5.0, 7.0):
            x = [rng.uniform(-spread, spread) for _ in range(n)]
            if f in NEAR_OPTIMUM:
                x = [a + v / spread for a, v in zip(port.xopt, x)]
            assert close(problem.value(x), port.value(x)), "f(%s)" % x
        # Zero at the optimum (Schwefel's constant leaves a few 1e-15).
        assert abs(problem.value(port.xopt)) < 1e-12
        assert abs(port.value(port.xopt)) < 1e-12
    finally:
        problem.close()


def test_refusals(lib):
    assert not lib.bbob_suite_open(b"ackley", 5, 1)
    assert not lib.bbob_suite_open(b"sphere", 41, 1)
    assert not lib.bbob_suite_open(b"sphere", 1, 1)
    assert not lib.bbob_suite_open(b"sphere", 5, 0)
