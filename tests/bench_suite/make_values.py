#!/usr/bin/python3
"""Values of the benchmark suite's functions computed apart from the C++
code, from the functions' published definitions and the suite's documented
instance generator, in plain Python floats.

    tests/bench_suite/make_values.py > tests/data/bench_suite/values.csv

Each row: function, dim, instance, point, f - f_opt, the point's
coordinates separated by ';'. The points are the optimum, a shifted point
(the optimum plus 0.3 (i + 1) / n in coordinate i), a rotated one (the
optimum plus R^T v with v[i] = 0.7 (-1)^i) and one partly outside [-5, 5]
(6 cos(i + 1)). The Gaussian peaks functions' rows come last, so that the
rows of the functions before them stay as they were."""

import math
import sys

MASK = (1 << 64) - 1


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def uniform(self):
        return (self.next() >> 11) * 2.0 ** -53

    def normal(self):
        u1 = self.uniform()
        u2 = self.uniform()
        return math.sqrt(-2.0 * math.log(1.0 - u1)) * math.cos(2.0 * math.pi * u2)


def seed_of(number, dim, instance):
    return (number << 48) ^ (dim << 32) ^ (instance & 0xFFFFFFFF)


def orthonormal(rows):
    n = len(rows)
    out = []
    for i in range(n):
        v = list(rows[i])
        for q in out:
            p = 0.0
            for k in range(n):
                p += v[k] * q[k]
            for k in range(n):
                v[k] -= p * q[k]
        length = 0.0
        for k in range(n):
            length += v[k] * v[k]
        length = math.sqrt(length)
        out.append([c / length for c in v])
    return out


def draw(number, dim, instance):
    return draw_from(SplitMix64(seed_of(number, dim, instance)), dim)


def draw_from(g, dim):
    xopt = [8.0 * g.uniform() - 4.0 for _ in range(dim)]
    mats = []
    for _ in range(2):
        flat = [g.normal() for _ in range(dim * dim)]
        mats.append(orthonormal([flat[i * dim:(i + 1) * dim] for i in range(dim)]))
    return xopt, mats[0], mats[1]


def mul(m, x):
    out = []
    for row in m:
        s = 0.0
        for a, b in zip(row, x):
            s += a * b
        out.append(s)
    return out


def mul_t(m, x):
    n = len(x)
    out = []
    for j in range(n):
        s = 0.0
        for i in range(n):
            s += m[i][j] * x[i]
        out.append(s)
    return out


def frac(i, n):
    return i / (n - 1)


def t_osz(v):
    if v == 0.0:
        return 0.0
    h = math.log(abs(v))
    c1, c2 = (10.0, 7.9) if v > 0 else (5.5, 3.1)
    r = math.exp(h + 0.049 * (math.sin(c1 * h) + math.sin(c2 * h)))
    return r if v > 0 else -r


def t_asy(z, beta):
    n = len(z)
    return [v ** (1.0 + beta * frac(i, n) * math.sqrt(v)) if v > 0 else v for i, v in enumerate(z)]


def lam(z, alpha):
    n = len(z)
    return [v * alpha ** (0.5 * frac(i, n)) for i, v in enumerate(z)]


def pen(x):
    s = 0.0
    for v in x:
        d = abs(v) - 5.0
        if d > 0:
            s += d * d
    return s


def minus(x, y):
    return [a - b for a, b in zip(x, y)]


def rastrigin_sum(z):
    waves = 0.0
    squares = 0.0
    for v in z:
        waves += 1.0 - math.cos(2.0 * math.pi * v)
        squares += v * v
    return 10.0 * waves + squares


def sgn(v):
    return 1.0 if v > 0 else -1.0


# Each function: (number, adjust(xopt, R) -> xopt, f(x, xopt, R, Q)).

def f_sphere(x, xo, R, Q):
    s = 0.0
    for a, b in zip(x, xo):
        s += (a - b) * (a - b)
    return s


def ellipsoid_of(z):
    n = len(z)
    s = 0.0
    for i, v in enumerate(z):
        s += 10.0 ** (6.0 * frac(i, n)) * v * v
    return s


def f_ellipsoid(x, xo, R, Q):
    return ellipsoid_of([t_osz(v) for v in minus(x, xo)])


def f_rastrigin(x, xo, R, Q):
    z = lam(t_asy([t_osz(v) for v in minus(x, xo)], 0.2), 10.0)
    return rastrigin_sum(z)


def a_buche(xo, R):
    return [abs(v) if i % 2 == 0 else v for i, v in enumerate(xo)]


def f_buche(x, xo, R, Q):
    n = len(x)
    z = [t_osz(v) for v in minus(x, xo)]
    out = []
    for i, v in enumerate(z):
        s = 10.0 ** (0.5 * frac(i, n))
        if v > 0 and i % 2 == 0:
            s *= 10.0
        out.append(v * s)
    return rastrigin_sum(out) + 100.0 * pen(x)


def a_slope(xo, R):
    return [5.0 if v >= 0 else -5.0 for v in xo]


def f_slope(x, xo, R, Q):
    n = len(x)
    f = 0.0
    for i in range(n):
        z = x[i] if xo[i] * x[i] < 25.0 else xo[i]
        s = sgn(xo[i]) * 10.0 ** frac(i, n)
        f += 5.0 * abs(s) - s * z
    return f


def qlr(x, xo, R, Q, alpha):
    return mul(Q, lam(mul(R, minus(x, xo)), alpha))


def f_sector(x, xo, R, Q):
    z = qlr(x, xo, R, Q, 10.0)
    s = 0.0
    for v, o in zip(z, xo):
        w = 100.0 if v * o > 0 else 1.0
        s += (w * v) * (w * v)
    return t_osz(s) ** 0.9


def f_step(x, xo, R, Q):
    n = len(x)
    zh = lam(mul(R, minus(x, xo)), 10.0)
    zt = [math.floor(0.5 + v) if abs(v) > 0.5 else math.floor(0.5 + 10.0 * v) / 10.0 for v in zh]
    z = mul(Q, zt)
    s = 0.0
    for i, v in enumerate(z):
        s += 10.0 ** (2.0 * frac(i, n)) * v * v
    return 0.1 * max(abs(zh[0]) / 1e4, s) + pen(x)


def scale_of(n):
    return max(1.0, math.sqrt(n) / 8.0)


def rosen_terms(z):
    out = []
    for i in range(len(z) - 1):
        a = z[i] * z[i] - z[i + 1]
        b = z[i] - 1.0
        out.append(100.0 * a * a + b * b)
    return out


def a_rosen(xo, R):
    return [0.75 * v for v in xo]


def f_rosen(x, xo, R, Q):
    c = scale_of(len(x))
    return sum_in_order(rosen_terms([c * (a - b) + 1.0 for a, b in zip(x, xo)]))


def sum_in_order(v):
    s = 0.0
    for t in v:
        s += t
    return s


def a_rosen_rot(xo, R):
    n = len(xo)
    return mul_t(R, [0.5 / scale_of(n)] * n)


def rot_valley(x, R):
    c = scale_of(len(x))
    return [c * v + 0.5 for v in mul(R, x)]


def f_rosen_rot(x, xo, R, Q):
    return sum_in_order(rosen_terms(rot_valley(x, R)))


def f_ellipsoid_rot(x, xo, R, Q):
    return ellipsoid_of([t_osz(v) for v in mul(R, minus(x, xo))])


def f_discus(x, xo, R, Q):
    z = [t_osz(v) for v in mul(R, minus(x, xo))]
    s = 1e6 * z[0] * z[0]
    for v in z[1:]:
        s += v * v
    return s


def f_cigar(x, xo, R, Q):
    z = mul(R, t_asy(mul(R, minus(x, xo)), 0.5))
    s = 0.0
    for v in z[1:]:
        s += v * v
    return z[0] * z[0] + 1e6 * s


def f_ridge(x, xo, R, Q):
    z = qlr(x, xo, R, Q, 10.0)
    s = 0.0
    for v in z[1:]:
        s += v * v
    return z[0] * z[0] + 100.0 * math.sqrt(s)


def f_powers(x, xo, R, Q):
    n = len(x)
    z = mul(R, minus(x, xo))
    s = 0.0
    for i, v in enumerate(z):
        s += abs(v) ** (2.0 + 4.0 * frac(i, n))
    return math.sqrt(s)


def f_rastrigin_rot(x, xo, R, Q):
    z = t_asy([t_osz(v) for v in mul(R, minus(x, xo))], 0.2)
    z = mul(R, lam(mul(Q, z), 10.0))
    return rastrigin_sum(z)


def weier(v):
    s = 0.0
    for k in range(12):
        s += 0.5 ** k * math.cos(2.0 * math.pi * 3.0 ** k * (v + 0.5))
    return s


def f_weierstrass(x, xo, R, Q):
    n = len(x)
    z = mul(R, lam(mul(Q, [t_osz(v) for v in mul(R, minus(x, xo))]), 0.01))
    w0 = weier(0.0)
    s = 0.0
    for v in z:
        s += weier(v) - w0
    s /= n
    return 10.0 * s * s * s + 10.0 / n * pen(x)


def schaffers_of(alpha):
    def f(x, xo, R, Q):
        n = len(x)
        z = lam(mul(Q, t_asy(mul(R, minus(x, xo)), 0.5)), alpha)
        s = 0.0
        for i in range(n - 1):
            r = math.sqrt(z[i] * z[i] + z[i + 1] * z[i + 1])
            w = math.sin(50.0 * r ** 0.2)
            s += math.sqrt(r) + math.sqrt(r) * w * w
        s /= n - 1
        return s * s + 10.0 * pen(x)
    return f


def f_griewank_rosen(x, xo, R, Q):
    s = 0.0
    for t in rosen_terms(rot_valley(x, R)):
        s += t / 4000.0 + (1.0 - math.cos(t))
    return 10.0 / (len(x) - 1) * s


def a_schwefel(xo, R):
    return [sgn(v) * 4.2096874633 / 2.0 for v in xo]


def f_schwefel(x, xo, R, Q):
    n = len(x)
    xh = [2.0 * sgn(o) * v for v, o in zip(x, xo)]
    zh = [xh[0]] + [xh[i] + 0.25 * (xh[i - 1] - 2.0 * abs(xo[i - 1])) for i in range(1, n)]
    z = lam([v - 2.0 * abs(o) for v, o in zip(zh, xo)], 10.0)
    z = [100.0 * (v + 2.0 * abs(o)) for v, o in zip(z, xo)]
    s = 0.0
    for v in z:
        s += v * math.sin(math.sqrt(abs(v)))
    return -s / (100.0 * n) + 4.189828872724339 + 100.0 * pen([v / 100.0 for v in z])


def f_katsuura(x, xo, R, Q):
    n = len(x)
    z = qlr(x, xo, R, Q, 100.0)
    p = 1.0
    for i, v in enumerate(z):
        s = 0.0
        for j in range(1, 33):
            t = 2.0 ** j * v
            s += abs(t - round(t)) / 2.0 ** j
        p *= (1.0 + (i + 1) * s) ** (10.0 / n ** 1.2)
    c = 10.0 / (n * n)
    return c * p - c + pen(x)


def a_lunacek(xo, R):
    return [sgn(v) * 1.25 for v in xo]


def f_lunacek(x, xo, R, Q):
    n = len(x)
    mu0 = 2.5
    s = 1.0 - 1.0 / (2.0 * math.sqrt(n + 20.0) - 8.2)
    mu1 = -math.sqrt((mu0 * mu0 - 1.0) / s)
    xh = [2.0 * sgn(o) * v for v, o in zip(x, xo)]
    near = 0.0
    far = 0.0
    for v in xh:
        near += (v - mu0) * (v - mu0)
        far += (v - mu1) * (v - mu1)
    z = mul(Q, lam(mul(R, [v - mu0 for v in xh]), 100.0))
    waves = 0.0
    for v in z:
        waves += 1.0 - math.cos(2.0 * math.pi * v)
    return min(near, n + s * far) + 10.0 * waves + 1e4 * pen(x)


def f_ackley(x, xo, R, Q):
    n = len(x)
    z = mul(R, minus(x, xo))
    sq = 0.0
    co = 0.0
    for v in z:
        sq += v * v
        co += math.cos(2.0 * math.pi * v)
    return 20.0 * (1.0 - math.exp(-0.2 * math.sqrt(sq / n))) + (math.e - math.exp(co / n))


FUNCTIONS = [
    ("sphere", 1, None, f_sphere),
    ("ellipsoid", 2, None, f_ellipsoid),
    ("rastrigin", 3, None, f_rastrigin),
    ("buche_rastrigin", 4, a_buche, f_buche),
    ("linear_slope", 5, a_slope, f_slope),
    ("attractive_sector", 6, None, f_sector),
    ("step_ellipsoid", 7, None, f_step),
    ("rosenbrock", 8, a_rosen, f_rosen),
    ("rosenbrock_rotated", 9, a_rosen_rot, f_rosen_rot),
    ("ellipsoid_rotated", 10, None, f_ellipsoid_rot),
    ("discus", 11, None, f_discus),
    ("bent_cigar", 12, None, f_cigar),
    ("sharp_ridge", 13, None, f_ridge),
    ("different_powers", 14, None, f_powers),
    ("rastrigin_rotated", 15, None, f_rastrigin_rot),
    ("weierstrass", 16, None, f_weierstrass),
    ("schaffers", 17, None, schaffers_of(10.0)),
    ("schaffers_ill", 18, None, schaffers_of(1000.0)),
    ("griewank_rosenbrock", 19, a_rosen_rot, f_griewank_rosen),
    ("schwefel", 20, a_schwefel, f_schwefel),
    ("katsuura", 23, None, f_katsuura),
    ("lunacek", 24, a_lunacek, f_lunacek),
    ("ackley", 25, None, f_ackley),
]

# Gallagher's Gaussian peaks: the instance's generator goes on after x_opt,
# R and Q. Each peak is (height, centre, diagonal of its conditioning).

def shuffled(g, size):
    order = list(range(size))
    for k in range(size - 1, 0, -1):
        j = int(g.uniform() * (k + 1))
        order[k], order[j] = order[j], order[k]
    return order


def draw_peaks(number, dim, instance, count, global_alpha, reach):
    g = SplitMix64(seed_of(number, dim, instance))
    xopt, R, Q = draw_from(g, dim)
    exponents = shuffled(g, count - 1)
    centres = [[reach * v for v in xopt]]
    for _ in range(count - 1):
        centres.append([reach * (10.0 * g.uniform() - 5.0) for _ in range(dim)])
    peaks = []
    for i in range(count):
        if i == 0:
            alpha, height = global_alpha, 10.0
        else:
            alpha = 1000.0 ** (2.0 * exponents[i - 1] / (count - 2))
            height = 1.1 + 8.0 * (i - 1) / (count - 2)
        order = shuffled(g, dim)
        diagonal = [alpha ** (0.5 * frac(order[k], dim)) / alpha ** 0.25 for k in range(dim)]
        peaks.append((height, centres[i], diagonal))
    return centres[0], R, peaks


def f_peaks(x, R, peaks):
    n = len(x)
    best = 0.0
    for height, centre, diagonal in peaks:
        z = mul(R, minus(x, centre))
        q = 0.0
        for c, v in zip(diagonal, z):
            q += c * v * v
        best = max(best, height * math.exp(-q / (2.0 * n)))
    t = t_osz(10.0 - best)
    return t * t + pen(x)


# Their rows follow the others' (name, number, peaks, the global peak's
# alpha, the reach of the centres).
PEAK_FUNCTIONS = [
    ("gallagher_101", 21, 101, 1000.0, 1.0),
    ("gallagher_21", 22, 21, 1e6, 0.98),
]

DIMS = (2, 5, 10)
INSTANCES = (1, 7)


def points(xo, R):
    n = len(xo)
    v = [0.7 * (-1.0) ** i for i in range(n)]
    step = mul_t(R, v)
    return [
        ("optimum", list(xo)),
        ("shifted", [o + 0.3 * (i + 1) / n for i, o in enumerate(xo)]),
        ("rotated", [o + d for o, d in zip(xo, step)]),
        ("outside", [6.0 * math.cos(i + 1) for i in range(n)]),
    ]


def rows():
    yield "function,dim,instance,point,value,x"
    for name, number, adjust, f in FUNCTIONS:
        for n in DIMS:
            for inst in INSTANCES:
                xo, R, Q = draw(number, n, inst)
                if adjust:
                    xo = adjust(xo, R)
                for label, x in points(xo, R):
                    yield row(name, n, inst, label, f(x, xo, R, Q), x)
    for name, number, count, alpha, reach in PEAK_FUNCTIONS:
        for n in DIMS:
            for inst in INSTANCES:
                xo, R, peaks = draw_peaks(number, n, inst, count, alpha, reach)
                for label, x in points(xo, R):
                    yield row(name, n, inst, label, f_peaks(x, R, peaks), x)


def row(name, n, inst, label, value, x):
    return "%s,%d,%d,%s,%r,%s" % (name, n, inst, label, value, ";".join(repr(v) for v in x))


def same_row(made, stored):
    """Equal text, or the same numbers to a few units in the last place: the C
    library's exp, cos and friends need not be correctly rounded, and differ
    in their last bits from one processor variant to another."""
    if made == stored:
        return True
    a, b = made.split(","), stored.split(",")
    if len(a) != len(b) or a[:4] != b[:4]:
        return False
    xa, xb = a[5].split(";"), b[5].split(";")
    if len(xa) != len(xb):
        return False
    for u, v in zip([a[4]] + xa, [b[4]] + xb):
        u, v = float(u), float(v)
        if not math.isclose(u, v, rel_tol=1e-12, abs_tol=1e-12):
            return False
    return True


def check(path):
    """Exit status 0 when the stored fixture is what this script makes."""
    with open(path) as f:
        stored = f.read().splitlines()
    made = list(rows())
    if len(made) != len(stored):
        print("%s: %d rows, the script makes %d" % (path, len(stored), len(made)))
        return 1
    for number, (m, s) in enumerate(zip(made, stored), 1):
        if not same_row(m, s):
            print("%s line %d differs:\n  stored %s\n  made   %s" % (path, number, s, m))
            return 1
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    for row in rows():
        sys.stdout.write(row + "\n")


if __name__ == "__main__":
    main()
