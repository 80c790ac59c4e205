"""The DEAP memetic example runs, prints its table, writes its plot, and
with the local search beats the same GA alone on a fixed seed; its runs
repeat digit for digit, with or without the process pool, and its local
searches, each with its own seed, stop by their rules."""

import io
import os
import re
import subprocess
import sys

import pytest

pytest.importorskip("deap", reason="the example needs python3-deap")
pytest.importorskip("matplotlib", reason="the plot needs python3-matplotlib")

EXAMPLE = os.path.join(os.environ["CMAES_LS_EXAMPLES"], "memetic_deap.py")
ROW = re.compile(r"^ +(\d+) +(\d+) +(\S+) +(\S+)$")


def run(*args):
    done = subprocess.run([sys.executable, EXAMPLE] + list(args), capture_output=True, text=True,
                          check=True)
    assert done.stderr == ""
    return done.stdout


def runs_of(output):
    """Per run: its title, its table rows and its final line."""
    runs = []
    for line in output.splitlines():
        if line.startswith("# "):
            runs.append({"title": line, "rows": [], "final": None})
        elif ROW.match(line):
            g, e, best, mean = ROW.match(line).groups()
            runs[-1]["rows"].append((int(g), int(e), float(best), float(mean)))
        elif line.startswith("final best "):
            runs[-1]["final"] = line
        elif line.startswith("local searches: "):
            runs[-1]["searches"] = line
    return runs


def stop_reasons(line):
    """{reason: count} of a "local searches: N, stopped by ..." line,
    checking that the counts add up to N."""
    m = re.fullmatch(r"local searches: (\d+), stopped by ((?:\w+ \d+)(?:, \w+ \d+)*)", line)
    assert m, line
    reasons = {r: int(n) for r, n in (item.split() for item in m.group(2).split(", "))}
    assert sum(reasons.values()) == int(m.group(1))
    return reasons


def test_local_search_beats_the_ga_alone(tmp_path):
    png = tmp_path / "convergence.png"
    output = run("--compare", "--seed", "1", "--evaluations", "3000", "--every", "25",
                 "--plot", str(png))
    ga, memetic = runs_of(output)
    assert ga["title"] == "# GA alone, seed 1"
    assert memetic["title"] == "# GA + CMA-ES local search, seed 1"
    for r in (ga, memetic):
        generations = [row[0] for row in r["rows"]]
        evaluations = [row[1] for row in r["rows"]]
        best = [row[2] for row in r["rows"]]
        assert generations[:3] == [0, 25, 50]
        assert evaluations[0] == 40 and evaluations[-1] == 3000  # same budget, used exactly
        assert evaluations == sorted(evaluations) and best == sorted(best, reverse=True)
        assert r["final"] == "final best %.6e after 3000 evaluations" % best[-1]
    # The same start population, then the local search makes the difference.
    assert ga["rows"][0] == memetic["rows"][0]
    assert memetic["rows"][-1][2] < ga["rows"][-1][2] / 100
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_same_seed_same_run():
    first = run("--seed", "2", "--evaluations", "800")
    assert first == run("--seed", "2", "--evaluations", "800")
    assert first != run("--seed", "3", "--evaluations", "800")


SERIAL = ("--seed", "4", "--evaluations", "1500", "--workers", "0")


@pytest.mark.parametrize("workers", ["1", "3"])
def test_the_pool_changes_no_digit(workers):
    serial = run(*SERIAL)
    assert run(*SERIAL[:-1], workers) == serial
    assert "searches" in runs_of(serial)[0]


def test_searches_stop_by_their_rules():
    (memetic,) = runs_of(run("--workers", "0", "--every", "1000"))
    reasons = stop_reasons(memetic["searches"])
    assert set(reasons) <= {"budget", "stagnation", "tolx"}
    assert reasons.keys() - {"budget"}, "no search ended by a stop rule"


def test_searches_draw_from_their_own_seeds():
    # In this process: the searches' seeds come from the run's, so the run
    # prints what the program prints and leaves the process-wide source alone.
    sys.path.insert(0, os.environ["CMAES_LS_EXAMPLES"])
    import cmaes_ls
    import memetic_deap

    before = cmaes_ls.random_state()
    out = io.StringIO()
    memetic_deap.run(4, 1500, True, 10, out=out)
    assert cmaes_ls.random_state() == before
    assert "# GA + CMA-ES local search, seed 4\n" + out.getvalue() == run(*SERIAL)
