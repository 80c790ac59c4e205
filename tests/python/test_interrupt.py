"""Ctrl-C ends a search whose objective never runs Python code (a builtin or
a numpy function), and the state stays fit for the next search."""

import os
import signal
import subprocess
import sys
import time

import pytest

# A search that would run for hours; the parent interrupts it.
CHILD = r"""
import pickle, signal, sys
import numpy as np
import cmaes_ls
signal.signal(signal.SIGINT, signal.default_int_handler)  # also when started ignoring it
objective = {"max": max, "sum": sum, "numpy.add.reduce": np.add.reduce}[sys.argv[1]]
# In a box, so that a search of hours on these unbounded objectives keeps
# finite points (without one its step size grows until the record restarts).
ls = cmaes_ls.LocalSearch(objective, 10, lower=-5.0, upper=5.0, max_evals=2**31 - 1)
state = ls.new_state(1.0)
print("searching", flush=True)
try:
    ls.apply(np.ones(10), 10.0, state)
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
print("adapted", state.sigma != 1.0)
again = pickle.loads(pickle.dumps(state))
ls.max_evals = 50
x1, f1 = ls.apply(np.ones(10), 10.0, again)
print("searches on", f1 <= 10.0 and float(objective(x1)) == f1)
"""


@pytest.mark.parametrize("objective", ["max", "sum", "numpy.add.reduce"])
def test_sigint_ends_a_search_of_a_builtin_objective(objective, tmp_path):
    # The search's notices go to a file: a pipe nobody reads would fill.
    errors = open(tmp_path / "stderr", "w+")
    child = subprocess.Popen([sys.executable, "-c", CHILD, objective], stdout=subprocess.PIPE,
                             stderr=errors, text=True, env=dict(os.environ))
    try:
        assert child.stdout.readline() == "searching\n"
        # Well inside the search (a generation takes microseconds), with room
        # for a machine so loaded that the child waits long for a processor.
        time.sleep(1.0)
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        errors.seek(0)
        err = errors.read()[-300:]
        errors.close()
    # Without the search's notices (these objectives have no minimum).
    lines = [line for line in out.splitlines() if not line.startswith("CMAESC: ")]
    assert (lines, child.returncode) == (["interrupted", "adapted True", "searches on True"], 0), \
        (out[-300:], err)


def run_child(code, tmp_path, interrupt=False):
    """Runs code in a fresh interpreter (notices to a file); with interrupt,
    sends SIGINT once it prints "searching". Its output lines without the
    notices, its exit status and the end of its standard error."""
    errors = open(tmp_path / "stderr", "w+")
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE,
                             stderr=errors, text=True, env=dict(os.environ))
    try:
        if interrupt:
            assert child.stdout.readline() == "searching\n"
            time.sleep(1.0)
            child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        errors.seek(0)
        err = errors.read()[-300:]
        errors.close()
    return [line for line in out.splitlines() if not line.startswith("CMAESC: ")], \
        child.returncode, err


# Three searches of hours in a thread pool; the parent interrupts them.
POOL_CHILD = r"""
import pickle, signal, threading
from concurrent.futures import ThreadPoolExecutor
import numpy as np
import cmaes_ls
signal.signal(signal.SIGINT, signal.default_int_handler)  # also when started ignoring it

def f(x):
    return float(np.dot(x, x))

started = threading.Barrier(4)
searches = []

def search(seed):
    ls = cmaes_ls.LocalSearch(f, 6, lower=-5, upper=5, max_evals=2**31 - 1, seed=seed)
    state = ls.new_state(1.0)
    searches.append((ls, state))
    started.wait()
    return ls.apply(np.ones(6), 6.0, state)

try:
    with ThreadPoolExecutor(3) as pool:
        futures = [pool.submit(search, seed) for seed in range(3)]
        started.wait()
        print("searching", flush=True)
        [future.result() for future in futures]
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
print("each search ended by it", all(isinstance(f.exception(), KeyboardInterrupt) for f in futures))
on = True
for ls, state in searches:
    ls.max_evals = 50
    x1, f1 = ls.apply(np.ones(6), 6.0, pickle.loads(pickle.dumps(state)))
    on = on and f1 <= 6.0 and f(x1) == f1
print("searches on", on)
"""


def test_sigint_ends_the_searches_of_a_thread_pool(tmp_path):
    lines, status, err = run_child(POOL_CHILD, tmp_path, interrupt=True)
    assert (lines, status) == (["interrupted", "each search ended by it True",
                                "searches on True"], 0), err


# The interpreter ends while a seeded search runs in a daemon thread.
EXIT_CHILD = r"""
import threading
import numpy as np
import cmaes_ls
inside = threading.Event()

def f(x):
    inside.set()
    return float(np.dot(x, x))

ls = cmaes_ls.LocalSearch(f, 5, max_evals=2**31 - 1, seed=1)
state = ls.new_state(1.0)
threading.Thread(target=lambda: ls.apply(np.ones(5), 5.0, state), daemon=True).start()
inside.wait()
print("exiting", flush=True)
"""


@pytest.mark.parametrize("run", range(3))
def test_the_interpreter_ends_cleanly_while_a_seeded_search_runs_in_a_thread(run, tmp_path):
    lines, status, err = run_child(EXIT_CHILD, tmp_path)
    assert (lines, status) == (["exiting"], 0), err
