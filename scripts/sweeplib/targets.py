"""Fixed-target statistics: for each configuration and target fitness, the
runs that reached it, the evaluations they needed, the success rate and the
expected running time (ERT), as IOHprofiler and COCO report them."""
import math

from . import stats


class TargetError(ValueError):
    pass


def parse_targets(text):
    """'1e-8,1e-4,1' -> the targets, largest (easiest) first."""
    targets = []
    for part in text.split(","):
        try:
            value = float(part)
        except ValueError:
            raise TargetError("--targets: %r is not a number" % part)
        if not math.isfinite(value):
            raise TargetError("--targets: %r is not a finite number" % part)
        targets.append(value)
    return sorted(set(targets), reverse=True)


def default_targets(runs):
    """Decades from the largest first best-so-far down to the smallest
    positive final best over the runs (at most 41 of them); down to the
    smallest positive best seen where every run ended at zero."""
    firsts = [run.trace[0][1] for run in runs if run.trace and math.isfinite(run.trace[0][1])]
    seen = [best for run in runs for _, best in run.trace if math.isfinite(best) and best > 0]
    finals = [run.trace[-1][1] for run in runs if run.trace and run.trace[-1][1] > 0]
    if not firsts or not (finals or seen):
        return []
    top = decade_above(max(firsts))
    bottom = max(decade_below(min(finals or seen)), top - 40)
    return [float("1e%d" % k) for k in range(top, bottom - 1, -1)]


def decade_above(value):
    """The smallest k with 10^k >= value (value > 0), exact at powers of ten."""
    k = math.ceil(math.log10(max(value, 1e-300)))
    while float("1e%d" % (k - 1)) >= value:
        k -= 1
    while float("1e%d" % k) < value:
        k += 1
    return k


def decade_below(value):
    """The largest k with 10^k <= value (value > 0)."""
    k = math.floor(math.log10(value))
    while float("1e%d" % (k + 1)) <= value:
        k += 1
    while float("1e%d" % k) > value:
        k -= 1
    return k


def format_target(target):
    """A target as short as it reads back to the same number: 1e-08, 0.5, 0.123456789."""
    short = "%g" % target
    return short if float(short) == target else repr(target)


class Run:
    """One completed run: trace = [(evaluations, best so far)] in order,
    budget = the evaluations it made in all."""

    def __init__(self, trace, budget):
        self.trace = trace
        self.budget = budget

    def runtime(self, target):
        """Evaluations until the best so far was at or below target; None if never."""
        for evaluations, best in self.trace:
            if best <= target:
                return evaluations
        return None


def statistics(runs, target):
    """(runs, successes, success rate, ERT) of some runs at one target; the
    ERT is the successful runs' evaluations plus the unsuccessful runs'
    budgets, over the successes (infinite without success). Without any
    run, rate and ERT are None: there is nothing to tell."""
    attempts = runtimes(runs, target)
    hits = [t for t, _ in attempts if t is not None]
    rate = len(hits) / len(runs) if runs else None
    return len(runs), len(hits), rate, stats.expected_running_time(attempts)


def runtimes(runs, target):
    """[(runtime or None, evaluations spent)] of each run at one target."""
    return [(run.runtime(target), run.budget) for run in runs]


class BelowStopError(TargetError):
    pass


def check_stop(targets, stop, allowed):
    """Targets below the runs' stop target are refused unless allowed: a run
    that stops on reaching the stop target may overshoot it, and what it
    reached below is chance. Returns the targets below it."""
    below = [t for t in targets if stop is not None and t < stop]
    if below and not allowed:
        raise BelowStopError(
            "--targets %s: below %s, the runs' stop target (a run ends once it reaches it, so "
            "reaching less is an overshoot, not a runtime); give --allow-below-stop to report "
            "them anyway, marked below_stop in every table"
            % (",".join(format_target(t) for t in below), format_target(stop)))
    return below


def ecdf(runs, targets):
    """The fraction of (run, target) pairs reached within each number of
    evaluations: [(evaluations, fraction)] at each step."""
    pairs = len(runs) * len(targets)
    if not pairs:
        return []
    times = sorted(t for run in runs for t in (run.runtime(x) for x in targets) if t is not None)
    steps, reached = [], 0
    for i, t in enumerate(times):
        reached += 1
        if i + 1 == len(times) or times[i + 1] != t:
            steps.append((t, reached / pairs))
    return steps
