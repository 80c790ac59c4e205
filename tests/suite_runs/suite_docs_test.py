#!/usr/bin/python3
"""The blocks of docs/experiments.md that show the benchmark suite, cmaes_run
and its peers are what the commands print (run in a scratch directory whose
build/ is the build tree), and the fixture command writes the committed
fixture.

    suite_docs_test.py SOURCE_DIR BUILD_DIR
"""
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = sys.argv[1:3]
del sys.argv[1:3]
PAGE = "docs/experiments.md"
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from fenced_blocks import fenced_blocks  # noqa: E402


def blocks():
    """The bodies of the page's fenced blocks, in order."""
    with open(os.path.join(SOURCE, PAGE), encoding="utf-8") as f:
        return [body for _, body in fenced_blocks(f.read(), PAGE)]


def command_and_output(first):
    """The block that starts with `first` and the block after it."""
    all_blocks = blocks()
    for k, b in enumerate(all_blocks):
        if b.startswith(first):
            return b, all_blocks[k + 1]
    raise AssertionError("%s: no block starts with %r" % (PAGE, first))


def run_in_scratch(block):
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(BUILD, os.path.join(scratch, "build"))
        done = subprocess.run(["sh", "-e", "-c", block], cwd=scratch, capture_output=True,
                              text=True)
    return done


class SuiteBlocks(unittest.TestCase):
    def test_cmaes_run_prints_what_the_page_shows(self):
        block, shown = command_and_output("./build/suite_runs/cmaes_run --function")
        done = run_in_scratch(block)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, shown)

    def test_the_peers_print_what_the_page_shows(self):
        if not os.path.exists(os.path.join(BUILD, "suite_runs", "pagmo_run")):
            self.skipTest("pagmo_run is not built (pagmo2 missing, or a sanitizer build)")
        if subprocess.run(["/usr/bin/python3", "-c", "import deap"]).returncode != 0:
            self.skipTest("DEAP is not installed")
        block, shown = command_and_output("./build/suite_runs/pagmo_run --function")
        done = run_in_scratch(block)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, shown)

    def test_the_comparison_command_names_the_runs_the_page_describes(self):
        # The whole comparison is long: its command, with --dry-run, says
        # what it would run.
        (block,) = [b for b in blocks() if b.startswith("scripts/suite-compare --out")]
        (words,) = [shlex.split(line) for line in block.splitlines() if line.strip()]
        done = subprocess.run(["/usr/bin/python3"] + words + ["--build", BUILD, "--dry-run"],
                              cwd=SOURCE, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "1500 runs: 3 algorithms, 25 functions, 4 dimensions, "
                                      "5 instances, 1 seeds\n")

    def test_the_fixture_command_writes_the_committed_fixture(self):
        # To the last bits of the C library's functions, which vary with the
        # processor: the script's own --check.
        (block,) = [b for b in blocks() if b.startswith("/usr/bin/python3 tests/bench_suite/")]
        (words,) = [shlex.split(line) for line in block.splitlines() if line.strip()]
        self.assertEqual(words[2], ">")
        made = subprocess.run(words[:2] + ["--check", words[3]], cwd=SOURCE, capture_output=True,
                              text=True)
        self.assertEqual(made.returncode, 0, made.stdout)

if __name__ == "__main__":
    unittest.main(verbosity=2)
