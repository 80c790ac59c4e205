"""COCO's bbob functions and instances in plain Python, written from COCO's
documentation of the functions (the definitions of f1 to f24 with T_osz,
T_asy, Lambda^alpha and the penalty f_pen) and of its legacy instance
generator, apart from the C++ code, for the tests to compare against."""
import math


# --- the legacy generator -------------------------------------------------

def _lehmer(seed):
    """16807 seed mod (2^31 - 1), by Schrage's factorisation."""
    q, r = divmod(seed, 127773)
    seed = 16807 * r - 2836 * q
    return seed + 2147483647 if seed < 0 else seed


def uniform(count, seed):
    """The legacy uniforms: a Lehmer generator feeding a 32-slot shuffle table."""
    seed = max(1, abs(seed))
    table = [0] * 32
    for k in range(39, -1, -1):
        seed = _lehmer(seed)
        if k < 32:
            table[k] = seed
    last = table[0]
    out = []
    for _ in range(count):
        seed = _lehmer(seed)
        slot = last // 67108865
        last = table[slot]
        table[slot] = seed
        u = last / 2.147483647e9
        out.append(u if u != 0.0 else 1e-99)
    return out


def gauss(count, seed):
    u = uniform(2 * count, seed)
    out = []
    for k in range(count):
        g = math.sqrt(-2.0 * math.log(u[k])) * math.cos(2.0 * math.pi * u[count + k])
        out.append(g if g != 0.0 else 1e-99)
    return out


def rotation(seed, n):
    """Columns of normals (filled column by column), orthonormalised in turn."""
    g = gauss(n * n, seed)
    columns = [g[c * n:(c + 1) * n] for c in range(n)]
    done = []
    for col in columns:
        v = list(col)
        for q in done:
            d = sum(a * b for a, b in zip(v, q))
            v = [a - d * b for a, b in zip(v, q)]
        length = math.sqrt(sum(a * a for a in v))
        done.append([a / length for a in v])
    # Row i, column j is component i of the j-th vector.
    return [[done[j][i] for j in range(n)] for i in range(n)]


def x_opt(seed, n):
    out = []
    for u in uniform(n, seed):
        v = 8.0 * math.floor(1e4 * u) / 1e4 - 4.0
        out.append(v if v != 0.0 else -1e-5)
    return out


def seed_of(f, instance):
    return {4: 3, 18: 17}.get(f, f) + 10000 * instance


def f_opt(f, instance):
    s = seed_of(f, instance)
    value = round_half_up(100.0 * 100.0 * gauss(1, s)[0] / gauss(1, s + 1)[0]) / 100.0
    return min(1000.0, max(-1000.0, value))


def round_half_up(v):
    return math.floor(v + 0.5)


# --- the transformations ---------------------------------------------------

def matvec(m, v):
    return [sum(a * b for a, b in zip(row, v)) for row in m]


def matmul(a, b):
    n = len(b[0])
    return [[sum(a[i][k] * b[k][j] for k in range(len(b))) for j in range(n)]
            for i in range(len(a))]


def diag(values):
    n = len(values)
    return [[values[i] if i == j else 0.0 for j in range(n)] for i in range(n)]


def lam(alpha, n):
    """The diagonal of Lambda^alpha: alpha^(i / (2 (n - 1)))."""
    return [math.sqrt(alpha) ** (i / (n - 1)) for i in range(n)]


def t_osz_one(x):
    if x == 0.0:
        return 0.0
    h = math.log(abs(x))
    c1, c2 = (10.0, 7.9) if x > 0 else (5.5, 3.1)
    return math.copysign(math.exp(h + 0.049 * (math.sin(c1 * h) + math.sin(c2 * h))), x)


def t_osz(v):
    return [t_osz_one(x) for x in v]


def t_asy(v, beta):
    n = len(v)
    return [x ** (1.0 + beta * i / (n - 1) * math.sqrt(x)) if x > 0 else x
            for i, x in enumerate(v)]


def f_pen(x):
    return sum(max(0.0, abs(a) - 5.0) ** 2 for a in x)


def minus(x, y):
    return [a - b for a, b in zip(x, y)]


# --- the functions: each a closure over its instance, f(x) - f_opt ----------

class Instance:
    def __init__(self, f, n, instance):
        self.f, self.n, self.instance = f, n, instance
        self.seed = seed_of(f, instance)
        self.fopt = f_opt(f, instance)
        self.xopt, self.value = BUILDERS[f](self, n, self.seed)


def _r_q(seed, n):
    return rotation(seed, n), rotation(seed + 1000000, n)


def sphere(inst, n, s):
    xo = x_opt(s, n)
    return xo, lambda x: sum(z * z for z in minus(x, xo))


def ellipsoid_sum(z):
    n = len(z)
    return sum(10.0 ** (6.0 * i / (n - 1)) * z[i] ** 2 for i in range(n))


def rastrigin_sum(z):
    return 10.0 * (len(z) - sum(math.cos(2 * math.pi * a) for a in z)) + sum(a * a for a in z)


def ellipsoid(inst, n, s):
    xo = x_opt(s, n)
    return xo, lambda x: ellipsoid_sum(t_osz(minus(x, xo)))


def rastrigin(inst, n, s):
    xo = x_opt(s, n)
    scale = lam(10.0, n)
    return xo, lambda x: rastrigin_sum(
        [a * b for a, b in zip(scale, t_asy(t_osz(minus(x, xo)), 0.2))])


def bueche(inst, n, s):
    xo = [abs(v) if i % 2 == 0 else v for i, v in enumerate(x_opt(s, n))]

    def f(x):
        z = t_osz(minus(x, xo))
        z = [a * 10.0 ** (0.5 * i / (n - 1)) * (10.0 if a > 0 and i % 2 == 0 else 1.0)
             for i, a in enumerate(z)]
        return rastrigin_sum(z) + 100.0 * f_pen(x)
    return xo, f


def slope(inst, n, s):
    xo = [5.0 if v >= 0 else -5.0 for v in x_opt(s, n)]
    si = [math.copysign(10.0 ** (i / (n - 1)), xo[i]) for i in range(n)]
    return xo, lambda x: sum(5.0 * abs(si[i]) - si[i] * x[i] for i in range(n))


def sector(inst, n, s):
    xo = x_opt(s, n)
    r, q = _r_q(s, n)
    m = matmul(matmul(q, diag(lam(10.0, n))), r)

    def f(x):
        z = matvec(m, minus(x, xo))
        total = sum((100.0 * a) ** 2 if a * xo[i] > 0 else a * a for i, a in enumerate(z))
        return t_osz_one(total) ** 0.9
    return xo, f


def step(inst, n, s):
    xo = x_opt(s, n)
    r, q = _r_q(s, n)
    lr = matmul(diag(lam(10.0, n)), r)

    def f(x):
        zh = matvec(lr, minus(x, xo))
        zt = [round_half_up(a) if abs(a) > 0.5 else round_half_up(10.0 * a) / 10.0 for a in zh]
        z = matvec(q, zt)
        body = sum(10.0 ** (2.0 * i / (n - 1)) * z[i] ** 2 for i in range(n))
        return 0.1 * max(abs(zh[0]) / 1e4, body) + f_pen(x)
    return xo, f


def rosenbrock_sum(z):
    return sum(100.0 * (z[i] ** 2 - z[i + 1]) ** 2 + (z[i] - 1.0) ** 2 for i in range(len(z) - 1))


def rosenbrock(inst, n, s):
    xo = [0.75 * v for v in x_opt(s, n)]
    c = max(1.0, math.sqrt(n) / 8.0)
    return xo, lambda x: rosenbrock_sum([c * a + 1.0 for a in minus(x, xo)])


def rosenbrock_rot(inst, n, s):
    r = rotation(s, n)
    c = max(1.0, math.sqrt(n) / 8.0)
    xo = [sum(r[i][j] for i in range(n)) / (2.0 * c) for j in range(n)]
    return xo, lambda x: rosenbrock_sum([c * a + 0.5 for a in matvec(r, x)])


def ellipsoid_rot(inst, n, s):
    xo = x_opt(s, n)
    r = rotation(s + 1000000, n)
    return xo, lambda x: ellipsoid_sum(t_osz(matvec(r, minus(x, xo))))


def discus(inst, n, s):
    xo = x_opt(s, n)
    r = rotation(s + 1000000, n)

    def f(x):
        z = t_osz(matvec(r, minus(x, xo)))
        return 1e6 * z[0] ** 2 + sum(a * a for a in z[1:])
    return xo, f


def cigar(inst, n, s):
    xo = x_opt(s + 1000000, n)
    r = rotation(s + 1000000, n)

    def f(x):
        z = matvec(r, t_asy(matvec(r, minus(x, xo)), 0.5))
        return z[0] ** 2 + 1e6 * sum(a * a for a in z[1:])
    return xo, f


def ridge(inst, n, s):
    xo = x_opt(s, n)
    r, q = _r_q(s, n)
    m = matmul(matmul(q, diag(lam(10.0, n))), r)

    def f(x):
        z = matvec(m, minus(x, xo))
        return z[0] ** 2 + 100.0 * math.sqrt(sum(a * a for a in z[1:]))
    return xo, f


def powers(inst, n, s):
    xo = x_opt(s, n)
    r = rotation(s + 1000000, n)

    def f(x):
        z = matvec(r, minus(x, xo))
        return math.sqrt(sum(abs(z[i]) ** (2.0 + 4.0 * i / (n - 1)) for i in range(n)))
    return xo, f


def rastrigin_rot(inst, n, s):
    xo = x_opt(s, n)
    r, q = _r_q(s, n)
    m = matmul(matmul(q, diag(lam(10.0, n))), r)
    return xo, lambda x: rastrigin_sum(matvec(m, t_asy(t_osz(matvec(q, minus(x, xo))), 0.2)))


def weierstrass(inst, n, s):
    xo = x_opt(s, n)
    r, q = _r_q(s, n)
    m = matmul(matmul(q, diag(lam(0.01, n))), r)
    f0 = sum(0.5 ** k * math.cos(math.pi * 3 ** k) for k in range(12))

    def f(x):
        z = matvec(m, t_osz(matvec(q, minus(x, xo))))
        total = sum(0.5 ** k * math.cos(2 * math.pi * 3 ** k * (a + 0.5))
                    for a in z for k in range(12))
        return 10.0 * (total / n - f0) ** 3 + 10.0 / n * f_pen(x)
    return xo, f


def make_schaffers(conditioning):
    def build(inst, n, s):
        xo = x_opt(s, n)
        r, q = _r_q(s, n)
        m = matmul(diag(lam(conditioning, n)), r)

        def f(x):
            z = matvec(m, t_asy(matvec(q, minus(x, xo)), 0.5))
            si = [math.sqrt(z[i] ** 2 + z[i + 1] ** 2) for i in range(n - 1)]
            body = sum(math.sqrt(a) + math.sqrt(a) * math.sin(50.0 * a ** 0.2) ** 2 for a in si)
            return (body / (n - 1)) ** 2 + 10.0 * f_pen(x)
        return xo, f
    return build


def griewank_rosenbrock(inst, n, s):
    r = rotation(s, n)
    c = max(1.0, math.sqrt(n) / 8.0)
    xo = [sum(r[i][j] for i in range(n)) / 2.0 for j in range(n)]

    def f(x):
        z = [c * a + 0.5 for a in matvec(r, x)]
        # Grouped as COCO computes it: s_i reaches 1e6, where cos(s_i) keeps
        # only the digits that s_i has.
        si = [100.0 * (z[i] * z[i] - z[i + 1]) * (z[i] * z[i] - z[i + 1]) + (1.0 - z[i]) ** 2
              for i in range(n - 1)]
        return 10.0 / (n - 1) * sum(a / 4000.0 - math.cos(a) for a in si) + 10.0
    return xo, f


def schwefel(inst, n, s):
    signs = [-1.0 if u < 0.5 else 1.0 for u in uniform(n, s)]
    xo = [sg * 4.2096874633 / 2.0 for sg in signs]
    # The transformation's own optimum constant, as COCO's code has it.
    mid = [sg * 4.2096874637 / 2.0 for sg in signs]
    scale = lam(10.0, n)

    def f(x):
        xh = [2.0 * sg * a for sg, a in zip(signs, x)]
        zh = [xh[0]] + [xh[i] + 0.25 * (xh[i - 1] - 2.0 * abs(mid[i - 1])) for i in range(1, n)]
        z = [100.0 * (scale[i] * (zh[i] - 2.0 * abs(mid[i])) + 2.0 * abs(mid[i]))
             for i in range(n)]
        body = -sum(a * math.sin(math.sqrt(abs(a))) for a in z) / (100.0 * n)
        return body + 4.189828872724339 + 100.0 * f_pen([a / 100.0 for a in z])
    return xo, f


def make_gallagher(peaks):
    def build(inst, n, s):
        r = rotation(s, n)
        width, half = (10.0, 5.0) if peaks == 101 else (9.8, 4.9)
        u = uniform(peaks - 1, s)
        rank = sorted(range(peaks - 1), key=lambda k: u[k])
        alphas = [1000.0 ** 0.5 if peaks == 101 else 1000.0] + \
                 [1000.0 ** (rank[k] / (peaks - 2)) for k in range(peaks - 1)]
        weights = [10.0] + [1.1 + 8.0 * k / (peaks - 2) for k in range(peaks - 1)]
        curv = []
        for k in range(peaks):
            v = uniform(n, s + 1000 * k)
            order = sorted(range(n), key=lambda j: v[j])
            curv.append([alphas[k] ** (order[j] / (n - 1) - 0.5) for j in range(n)])
        w = uniform(n * peaks, s)
        centres = [[width * w[k * n + j] - half for j in range(n)] for k in range(peaks)]
        centres[0] = [0.8 * a for a in centres[0]]
        rotated = [matvec(r, y) for y in centres]

        def f(x):
            rx = matvec(r, x)
            best = max(weights[k] * math.exp(-0.5 / n * sum(
                curv[k][j] * (rx[j] - rotated[k][j]) ** 2 for j in range(n)))
                for k in range(peaks))
            return t_osz_one(10.0 - best) ** 2 + f_pen(x)
        return centres[0], f
    return build


def katsuura(inst, n, s):
    xo = x_opt(s, n)
    r, q = _r_q(s, n)
    m = matmul(matmul(q, diag(lam(100.0, n))), r)

    def f(x):
        z = matvec(m, minus(x, xo))
        product = 1.0
        for i, a in enumerate(z):
            product *= 1.0 + (i + 1) * sum(abs(2 ** j * a - round_half_up(2 ** j * a)) / 2 ** j
                                           for j in range(1, 33))
        return 10.0 / n ** 2 * (product ** (10.0 / n ** 1.2) - 1.0) + f_pen(x)
    return xo, f


def lunacek(inst, n, s):
    r, q = _r_q(s, n)
    signs = [-1.0 if g < 0 else 1.0 for g in gauss(n, s)]
    mu0, d = 2.5, 1.0
    sc = 1.0 - 1.0 / (2.0 * math.sqrt(n + 20.0) - 8.2)
    mu1 = -math.sqrt((mu0 ** 2 - d) / sc)
    m = matmul(matmul(q, diag(lam(100.0, n))), r)

    def f(x):
        xh = [2.0 * sg * a for sg, a in zip(signs, x)]
        z = matvec(m, [a - mu0 for a in xh])
        a = sum((v - mu0) ** 2 for v in xh)
        b = d * n + sc * sum((v - mu1) ** 2 for v in xh)
        return min(a, b) + 10.0 * (n - sum(math.cos(2 * math.pi * v) for v in z)) + 1e4 * f_pen(x)
    return [mu0 / 2.0 * sg for sg in signs], f


BUILDERS = {1: sphere, 2: ellipsoid, 3: rastrigin, 4: bueche, 5: slope, 6: sector, 7: step,
            8: rosenbrock, 9: rosenbrock_rot, 10: ellipsoid_rot, 11: discus, 12: cigar,
            13: ridge, 14: powers, 15: rastrigin_rot, 16: weierstrass, 17: make_schaffers(10.0),
            18: make_schaffers(1000.0), 19: griewank_rosenbrock, 20: schwefel,
            21: make_gallagher(101), 22: make_gallagher(21), 23: katsuura, 24: lunacek}
