"""The statistics of a sweep's tables: order statistics of final values, the
expected running time (ERT) and its bootstrap interval, the success rate's,
and the rank-sum test between two algorithms with Bonferroni's correction."""
import hashlib
import math


def quantile(sorted_values, p):
    """Linear interpolation between the order statistics at (n - 1) * p."""
    if not sorted_values:
        raise ValueError("quantile of no values")
    position = (len(sorted_values) - 1) * p
    below = int(position)
    above = min(below + 1, len(sorted_values) - 1)
    fraction = position - below
    return sorted_values[below] + (sorted_values[above] - sorted_values[below]) * fraction


def summarise(values):
    """median, first and third quartile, best (smallest) and worst; None if empty."""
    if not values:
        return None
    ordered = sorted(values)
    return {
        "median": quantile(ordered, 0.5),
        "q1": quantile(ordered, 0.25),
        "q3": quantile(ordered, 0.75),
        "best": ordered[0],
        "worst": ordered[-1],
    }


def expected_running_time(attempts):
    """The ERT of some runs at one target, the rule of COCO and IOHanalyzer:
    every evaluation spent, the successful runs' up to the target and the
    unsuccessful runs' all of theirs, over the successes. attempts:
    [(runtime, spent)], runtime None for a run that did not reach the
    target. inf without a success; None without any run."""
    if not attempts:
        return None
    hits = [runtime for runtime, _ in attempts if runtime is not None]
    if not hits:
        return math.inf
    return (sum(hits) + sum(spent for runtime, spent in attempts if runtime is None)) / len(hits)


def simulated_runtime(attempts, draw):
    """One runtime by simulated restarts (COCO's bootstrap): runs are drawn
    (draw() gives an index) until one reaches the target, each unsuccessful
    one drawn adding what it spent. None if no run ever succeeds."""
    if all(runtime is None for runtime, _ in attempts):
        return None
    total = 0
    while True:
        runtime, spent = attempts[draw()]
        if runtime is not None:
            return total + runtime
        total += spent


# Bootstrap samples of each interval, and its percentiles: COCO's tables
# give the 10th and 90th percentile of the bootstrapped ERT.
BOOTSTRAP_SAMPLES = 1000
INTERVAL = (0.10, 0.90)


def _generator(key):
    """A generator seeded by the row's own name, so that a table is the same
    on every report."""
    import numpy
    return numpy.random.default_rng(int.from_bytes(hashlib.sha256(key.encode()).digest()[:8],
                                                   "little"))


def ert_interval(attempts, key, samples=BOOTSTRAP_SAMPLES):
    """(low, high) of the ERT by simulated restarts: each sample is the mean
    of as many simulated runtimes as there are runs; (inf, inf) without a
    success, (None, None) without a run. The n simulated runtimes of a
    sample draw, together, n successful runs and the unsuccessful runs
    drawn before them, whose number is negative-binomial: the same draws
    as simulated_runtime makes one by one, made at once."""
    if not attempts:
        return None, None
    hits = [runtime for runtime, _ in attempts if runtime is not None]
    misses = [spent for runtime, spent in attempts if runtime is None]
    if not hits:
        return math.inf, math.inf
    generator, n = _generator(key), len(attempts)
    totals = generator.choice(hits, size=(samples, n)).sum(axis=1).astype(float)
    if misses:
        import numpy
        drawn = generator.negative_binomial(n, len(hits) / n, size=samples)
        spent = generator.choice(misses, size=int(drawn.sum()))
        numpy.add.at(totals, numpy.repeat(numpy.arange(samples), drawn), spent)
    means = sorted(float(t) / n for t in totals)
    return quantile(means, INTERVAL[0]), quantile(means, INTERVAL[1])


def success_rate_interval(attempts, key, samples=BOOTSTRAP_SAMPLES):
    """(low, high) of the success rate over runs drawn with replacement."""
    if not attempts:
        return None, None
    hits = [1 if runtime is not None else 0 for runtime, _ in attempts]
    drawn = _generator(key).choice(hits, size=(samples, len(hits))).mean(axis=1)
    rates = sorted(float(r) for r in drawn)
    return quantile(rates, INTERVAL[0]), quantile(rates, INTERVAL[1])


def ranks(values):
    """Ranks from 1, ties given the mean of the ranks they share."""
    order = sorted(range(len(values)), key=lambda i: values[i])
    given = [0.0] * len(values)
    start = 0
    while start < len(order):
        end = start
        while end + 1 < len(order) and values[order[end + 1]] == values[order[start]]:
            end += 1
        for k in range(start, end + 1):
            given[order[k]] = (start + end) / 2 + 1
        start = end + 1
    return given


def rank_sum(first, second):
    """The Wilcoxon rank-sum (Mann-Whitney) test of two samples of comparable
    values, smaller better: (U of the first, z, two-sided p), from the normal
    approximation with the correction for ties and for continuity. None
    when a sample is empty."""
    n, m = len(first), len(second)
    if not n or not m:
        return None
    given = ranks(list(first) + list(second))
    u = sum(given[:n]) - n * (n + 1) / 2
    mean = n * m / 2
    counts = {}
    for value in list(first) + list(second):
        counts[value] = counts.get(value, 0) + 1
    ties = sum(t ** 3 - t for t in counts.values())
    total = n + m
    variance = n * m / 12 * ((total + 1) - ties / (total * (total - 1)))
    if variance <= 0:
        return u, 0.0, 1.0
    z = (abs(u - mean) - 0.5) / math.sqrt(variance)
    z = max(z, 0.0) * (1 if u >= mean else -1)
    return u, z, math.erfc(abs(z) / math.sqrt(2))


def bonferroni(p, tests):
    """p corrected for tests comparisons, as COCO corrects its tests."""
    return min(1.0, p * tests)
