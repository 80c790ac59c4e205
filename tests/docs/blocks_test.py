#!/usr/bin/python3
"""Every code block of the README and docs/ is checked by a test, either
here or by the test named for it in BLOCKS; the pages' links lead to real
files and headings; the README stays short and its tree names every
directory; the layout table names every file of ee-ml/ and cmake/; no
paragraph is written twice; timings appear only in docs/benchmarks.md.

    blocks_test.py SOURCE_DIR BUILD_DIR CTEST
"""
import filecmp
import fnmatch
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD, CTEST = sys.argv[1:4]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from fenced_blocks import fenced_blocks  # noqa: E402
del sys.argv[1:4]

PAGES = ["README.md"] + sorted(
    "docs/" + name for name in os.listdir(os.path.join(SOURCE, "docs")) if name.endswith(".md"))

# Every block, by its page and its first line, with what checks it: a test
# file of the suite that reads the block from that page (named by its path),
# or one of the checks of this file (CHECKS below).
BLOCKS = [
    ("README.md", "./scripts/demo.sh    # install", "paths"),
    ("README.md", "./build/ee-ml/ee_ml --cada 100 examples/entrada.dat | grep", "tests/ee_ml/doc_blocks.sh"),
    ("README.md", " Gen. Actual: 1. Mejor Individuo", "tests/ee_ml/doc_blocks.sh"),
    ("README.md", "// A first search: a shifted sphere", "tests/docs/examples.cmake"),
    ("README.md", "start: 58.5", "tests/docs/examples.cmake"),
    ("README.md", "PYTHONPATH=build/python /usr/bin/python3 examples/python_first_search.py",
     "tests/python/test_docs.py"),
    ("README.md", "first search:  f = ", "tests/python/test_docs.py"),
    ("README.md", "./scripts/sweep run examples/entrada.dat", "tests/sweep/sweep_readme_test.py"),
    ("README.md", "config     Landa", "tests/sweep/sweep_readme_test.py"),
    ("README.md", "ctest --test-dir build -j8 --output-on-failure", "ctest"),
    ("docs/ee_ml.md", "mkdir run && cp examples/entrada.dat run/", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "./build/ee-ml/ee_ml --ayuda\n", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "Uso: ee_ml [--cada K] [FICHERO]", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "./build/ee-ml/ee_ml --ayuda > /dev/null", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "ayuda: 0", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "Numero de variables de entrada = 10", "tests/docs/examples.cmake"),
    ("docs/ee_ml.md", "sed -e 's/Mu = 15/Mu = 5/'", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "Parametro fuera de rango: Landa = 4", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "sed 's/Landa/Lambda/'", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "Lectura detenida en la linea 4", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "for seed in 1 2 3; do", "tests/ee_ml/doc_blocks.sh"),
    ("docs/ee_ml.md", "semilla 1: Fitness:", "tests/ee_ml/doc_blocks.sh"),
    ("docs/library.md", "cmaes-record 1", "tests/cmaes/observer_plot_test.py"),
    ("docs/library.md", "ctest --test-dir build -R checkpoint", "ctest"),
    ("docs/library.md", "./build/examples/observe_search searches.csv", "tests/cmaes/observer_plot_test.py"),
    ("docs/library.md", "search 1: best ", "tests/cmaes/observer_plot_test.py"),
    ("docs/library.md", "cmake -S . -B build-install -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF", "paths"),
    ("docs/library.md", "cmake_minimum_required(VERSION 3.16)", "tests/docs/examples.cmake"),
    ("docs/library.md", "cmake -S examples/first_search -B build-first", "paths"),
    ("docs/library.md", "export PKG_CONFIG_PATH=", "paths"),
    ("docs/library.md", "ctest --test-dir build -R 'cmaes_pkg|consumer|docs'", "ctest"),
    ("docs/library.md", "./build/examples/memetic", "tests/docs/examples.cmake"),
    ("docs/library.md", "round 0: ", "tests/docs/examples.cmake"),
    ("docs/library.md", "./build/examples/parallel_memetic", "tests/docs/examples.cmake"),
    ("docs/library.md", "thread 0: best ", "tests/docs/examples.cmake"),
    ("docs/library.md", "./build/examples/ask_tell", "tests/docs/examples.cmake"),
    ("docs/library.md", "stopped by tolx", "tests/docs/examples.cmake"),
    ("docs/library.md", "// Restarts with a growing population (IPOP)", "tests/docs/examples.cmake"),
    ("docs/library.md", "./build/examples/ipop_restarts", "tests/docs/examples.cmake"),
    ("docs/library.md", "lambda   10: tolfun", "tests/docs/examples.cmake"),
    ("docs/library.md", "// A whole optimisation by the library's driver", "tests/docs/examples.cmake"),
    ("docs/library.md", "./build/examples/bipop_in_a_box", "tests/docs/examples.cmake"),
    ("docs/library.md", "first lambda   10 sigma0 2", "tests/docs/examples.cmake"),
    ("docs/library.md", "Fitness antes de BL : 45", "tests/docs/examples.cmake"),
    ("docs/python.md", "/usr/bin/python3 -m venv --system-site-packages venv",
     "tests/python/test_install.py"),
    ("docs/python.md", "cmake -S . -B build-module", "tests/python/test_install.py"),
    ("docs/python.md", "PYTHONPATH=build/python /usr/bin/python3 examples/python_options.py",
     "tests/python/test_docs.py"),
    ("docs/python.md", "seed 1: f = ", "tests/python/test_docs.py"),
    ("docs/python.md", "PYTHONPATH=build/python /usr/bin/python3 examples/python_bipop.py",
     "tests/python/test_docs.py"),
    ("docs/python.md", "first popsize   10 sigma0 2", "tests/python/test_docs.py"),
    ("docs/python.md", "#!/usr/bin/python3\n\"\"\"The local search from Python",
     "tests/python/test_docs.py"),
    ("docs/python.md", "PYTHONPATH=build/python /usr/bin/python3 examples/ask_tell_pool.py",
     "tests/python/test_docs.py"),
    ("docs/python.md", "#!/usr/bin/python3\n\"\"\"Ask and tell with a process pool",
     "tests/python/test_docs.py"),
    ("docs/python.md", "PYTHONPATH=build/python /usr/bin/python3 examples/memetic_deap.py",
     "tests/python/test_docs.py"),
    ("docs/python.md", "# GA alone, seed 1", "tests/python/test_docs.py"),
    ("docs/experiments.md", "/usr/bin/python3 tests/bench_suite/make_values.py",
     "tests/suite_runs/suite_docs_test.py"),
    ("docs/experiments.md", "./build/suite_runs/cmaes_run --function rastrigin_rotated",
     "tests/suite_runs/suite_docs_test.py"),
    ("docs/experiments.md", "Algoritmo = cmaes_ls", "tests/suite_runs/suite_docs_test.py"),
    ("docs/experiments.md", "./build/suite_runs/pagmo_run --function rastrigin_rotated",
     "tests/suite_runs/suite_docs_test.py"),
    ("docs/experiments.md", "Fitness: 9.949591e-01. Evaluacion Mejor: 3128",
     "tests/suite_runs/suite_docs_test.py"),
    ("docs/experiments.md", "./scripts/sweep run examples/entrada.dat --seeds 1-5",
     "tests/sweep/sweep_targets_test.py"),
    ("docs/experiments.md", "config,Landa,target,runs,successes", "tests/sweep/sweep_targets_test.py"),
    ("docs/experiments.md", "./scripts/sweep run-cmaes --function sphere,rastrigin",
     "tests/sweep/sweep_cmaes_test.py"),
    ("docs/experiments.md", "config,algorithm,function,dim,instance,target",
     "tests/sweep/sweep_cmaes_test.py"),
    ("docs/experiments.md", "scripts/sweep run-cmaes --suite bbob --function sphere",
     "tests/suite_runs/export_test.py"),
    ("docs/experiments.md", "COCO's files in sweeps/bbob-coco", "tests/suite_runs/export_test.py"),
    ("docs/experiments.md", "scripts/suite-compare --out suite-run",
     "tests/suite_runs/suite_docs_test.py"),
    ("docs/benchmarks.md", "./build/bench/ee_ml_bench", "paths"),
    ("docs/benchmarks.md", "./build/bench/cmaes_bench", "paths"),
    ("docs/benchmarks.md", "./build/bench/cmaes_vs_pagmo", "paths"),
    ("docs/benchmarks.md", "OPENBLAS_NUM_THREADS=1 ./build/bench/symeig_bench", "paths"),
    ("docs/benchmarks.md", "./build/bench/cmaes_lazy_bench time 1000 2000", "paths"),
    ("docs/benchmarks.md", "./build/bench/cmaes_lazy_bench 15 30 100", "paths"),
    ("docs/benchmarks.md", "for n in 10 100; do ./build/bench/cmaes_bench steps", "paths"),
    ("docs/benchmarks.md", "/usr/bin/python3 bench/python_bench.py", "paths"),
    ("docs/benchmarks.md", "/usr/bin/python3 bench/python_parallel.py", "paths"),
    ("docs/benchmarks.md", "valgrind --tool=callgrind /usr/bin/python3 bench/python_parallel.py",
     "paths"),
    ("docs/benchmarks.md", "./build/bench/observer_bench", "paths"),
    ("docs/benchmarks.md", "./build/bench/crmath_bench", "paths"),
    ("docs/reproducibility.md", "ctest --test-dir build -R 'same_bytes_on_generic_cpu", "ctest"),
    ("docs/reproducibility.md", "ctest --test-dir build -R 'symeig|Kernels'", "ctest"),
    ("docs/development.md", "cmake -S . -B build                  # Release", "ctest"),
    ("docs/development.md", "ctest --test-dir build -R 'docs", "ctest"),
    ("docs/development.md", ".ci/run", "paths"),
    ("docs/development.md", "FUZZ_SECONDS=30 FUZZ_TARGETS=ee_ml_input ./scripts/fuzz.sh", "fuzz"),
    ("docs/development.md", "./build/tests/cmaes/cmaes_golden_test --record", "golden_records"),
    ("docs/development.md", "./build/src_cmaes/cmaes_test > tests/data/cmaes_test_expected.out",
     "writes_file"),
    ("docs/development.md", "./build/crmath/crmath_make_tables > crmath/tables_data.cpp", "writes_file"),
]


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def blocks(page):
    """(line number, body) of every fenced block of page."""
    return fenced_blocks(read(page), page)


def the_block(page, first):
    matches = [b for _, b in blocks(page) if b.startswith(first)]
    assert len(matches) == 1, "%s: %d blocks start with %r" % (page, len(matches), first)
    return matches[0]


def commands(block):
    """The block's commands, one per line, without comments."""
    lines = []
    for line in block.splitlines():
        words = shlex.split(line, comments=True)
        if words:
            lines.append(words)
    return lines


TREE_PATH = re.compile(r"(?<![\w$/.-])(?:\./)?((?:build|scripts|examples|bench|tests|\.ci)/[\w./-]*\w)")


def existing(path):
    if path.startswith("build/"):
        return os.path.exists(os.path.join(BUILD, path[len("build/"):]))
    return os.path.exists(os.path.join(SOURCE, path))


def check_paths(test, block):
    """Every path of the tree in the block exists (build/ is the build
    tree), every -DEVO_ option is one of the project's, and every --option
    given to a script of the tree is spelt in that script."""
    options = read("CMakeLists.txt") + "".join(read("cmake/" + f) for f in os.listdir(os.path.join(SOURCE, "cmake")))
    for words in commands(block):
        for word in words:
            for path in TREE_PATH.findall(word):
                test.assertTrue(existing(path), "no %s" % path)
            for option in re.findall(r"-D(EVO_\w+)", word):
                test.assertIn(option, options)
        script = words[1] if words[0] in ("/usr/bin/python3", "sh") else words[0]
        script = script[2:] if script.startswith("./") else script
        if TREE_PATH.fullmatch(script) and not script.startswith("build/"):
            source = read(script)
            for option in (w.split("=")[0] for w in words if w.startswith("--")):
                test.assertIn(option, source, "%s has no option %s" % (script, option))


def check_ctest(test, block):
    """The paths exist, and every alternative of a ctest -R pattern selects
    some test."""
    check_paths(test, block)
    for words in commands(block):
        if words[0] != "ctest" or "-R" not in words:
            continue
        for alternative in words[words.index("-R") + 1].split("|"):
            listed = subprocess.run([CTEST, "--test-dir", BUILD, "-N", "-R", alternative],
                                    capture_output=True, text=True, check=True).stdout
            test.assertRegex(listed, r"Total Tests: [1-9]", "ctest -R %s selects no test" % alternative)


def check_fuzz(test, block):
    """The targets named exist, and the script reads the variables set."""
    check_paths(test, block)
    script = read("scripts/fuzz.sh")
    for words in commands(block):
        for word in words:
            if re.fullmatch(r"[A-Z_]+=.*", word):
                name, value = word.split("=", 1)
                test.assertIn(name, script)
                if name == "FUZZ_TARGETS":
                    for target in value.split():
                        test.assertTrue(existing("tests/fuzz/%s.cpp" % target), target)


def run_into(test, block, target, scratch):
    """Runs the block's one command from the build's parent with its last
    path (target) replaced by scratch."""
    (words,) = commands(block)
    test.assertEqual(words[-1], target)
    program = os.path.join(BUILD, words[0][len("./build/"):])
    return program, words[1:-1] + [scratch]


def check_golden_records(test, block):
    """The command writes exactly the golden records of the tree."""
    with tempfile.TemporaryDirectory() as scratch:
        program, args = run_into(test, block, "tests/data/cmaes_golden", scratch)
        subprocess.run([program] + args, check=True, capture_output=True)
        golden = os.path.join(SOURCE, "tests", "data", "cmaes_golden")
        names = sorted(os.listdir(golden))
        test.assertEqual(sorted(os.listdir(scratch)), names)
        same, different, errors = filecmp.cmpfiles(golden, scratch, names, shallow=False)
        test.assertEqual((different, errors), ([], []))


def check_writes_file(test, block):
    """The command ./build/PROGRAM > FILE writes exactly FILE of the tree."""
    (words,) = commands(block)
    test.assertEqual(len(words), 3)
    test.assertEqual(words[1], ">")
    program = os.path.join(BUILD, words[0][len("./build/"):])
    output = subprocess.run([program], check=True, capture_output=True).stdout
    with open(os.path.join(SOURCE, words[2]), "rb") as f:
        test.assertEqual(output, f.read(), "%s writes another %s" % (words[0], words[2]))


CHECKS = {"paths": check_paths, "ctest": check_ctest, "fuzz": check_fuzz,
          "golden_records": check_golden_records, "writes_file": check_writes_file}


def slug(heading):
    """GitHub's anchor for a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower().replace("`", ""))
    return text.replace(" ", "-")


def anchors(page):
    found, inside = set(), False
    for line in read(page).split("\n"):
        if line.strip().startswith("```"):
            inside = not inside
        elif not inside and re.match(r"#+ ", line):
            found.add(slug(line.lstrip("#")))
    return found


def prose(page):
    """The page's paragraphs outside blocks and tables, white space folded."""
    text = re.sub(r"```.*?```", "", read(page), flags=re.S)
    for paragraph in text.split("\n\n"):
        folded = " ".join(paragraph.split())
        if folded and not folded.startswith(("|", "#", "![")):
            yield folded


class EveryBlockIsChecked(unittest.TestCase):
    def test_every_block_has_its_check_and_every_check_its_block(self):
        claimed = {(page, first) for page, first, _ in BLOCKS}
        for page in PAGES:
            for line, body in blocks(page):
                owners = [first for p, first in claimed if p == page and body.startswith(first)]
                self.assertEqual(len(owners), 1, "%s:%d: a block that no test checks (add it to "
                                 "BLOCKS in tests/docs/blocks_test.py)" % (page, line)
                                 if not owners else "%s:%d: claimed twice" % (page, line))
        for page, first, _ in BLOCKS:
            the_block(page, first)

    def test_blocks_checked_elsewhere_are_read_from_their_page(self):
        for page, first, owner in BLOCKS:
            if owner not in CHECKS:
                name = os.path.basename(page) if page != "README.md" else "README.md"
                self.assertIn(name, read(owner), "%s does not read %s" % (owner, page))

    def test_the_checks_of_this_file(self):
        for page, first, owner in BLOCKS:
            if owner in CHECKS:
                with self.subTest(page=page, block=first):
                    CHECKS[owner](self, the_block(page, first))


def top_directories():
    """The top-level directories of the source: git's files where this is a
    clone and git is installed, otherwise the directories of the copy, less
    what .gitignore names (build trees, sweeps)."""
    try:
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files"], capture_output=True,
                                text=True)
        if listed.returncode == 0:
            return {path.split("/")[0] for path in listed.stdout.splitlines() if "/" in path}
    except FileNotFoundError:
        pass
    ignored = [line.strip().strip("/") for line in read(".gitignore").splitlines()
               if line.strip() and not line.startswith("#")]
    return {name for name in os.listdir(SOURCE)
            if os.path.isdir(os.path.join(SOURCE, name))
            and not any(fnmatch.fnmatch(name, pattern) for pattern in ignored)}


class Pages(unittest.TestCase):
    def test_links_lead_to_files_and_headings(self):
        for page in PAGES:
            text = re.sub(r"```.*?```", "", read(page), flags=re.S)
            for target in re.findall(r"\]\(([^)\s]+)\)", text):
                if re.match(r"\w+://", target):
                    continue
                path, _, anchor = target.partition("#")
                path = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                with self.subTest(page=page, link=target):
                    self.assertTrue(os.path.exists(os.path.join(SOURCE, path)), path)
                    if anchor:
                        self.assertIn(anchor, anchors(path))

    def test_layout_names_every_file_of_ee_ml_and_cmake(self):
        text = read("docs/development.md")
        for directory, stem in (("ee-ml", True), ("cmake", False)):
            row = re.search(r"^\| `%s/` \|(.*)$" % directory, text, re.M).group(1)
            for name in os.listdir(os.path.join(SOURCE, directory)):
                if name == "CMakeLists.txt":
                    continue
                shown = os.path.splitext(name)[0] if stem else name
                self.assertIn("`%s`" % shown, row, "docs/development.md: the %s/ row lacks %s"
                              % (directory, name))

    def test_the_tree_names_every_directory_of_the_clone(self):
        tree = read("README.md").split("## The tree", 1)[1].split("\n## ", 1)[0]
        for directory in sorted(d for d in top_directories() if not d.startswith(".")):
            self.assertIn("| `%s/` |" % directory, tree, "README.md: the tree lacks %s/" % directory)

    def test_the_readme_stays_short(self):
        # a newcomer reads it in five minutes; the rest goes to docs/
        self.assertLessEqual(read("README.md").count("\n"), 300)

    def test_no_paragraph_is_written_twice(self):
        seen = {}
        for page in PAGES:
            for paragraph in prose(page):
                if len(paragraph) >= 120:
                    self.assertNotIn(paragraph, seen, "in %s and %s" % (seen.get(paragraph), page))
                    seen[paragraph] = page

    def test_timings_only_in_the_benchmarks_page(self):
        timing = re.compile(r"\d\s?(ns|µs|us|ms)\b|\d+(\.\d+)? s\b|\d seconds|\d minutes")
        for page in PAGES:
            if page != "docs/benchmarks.md":
                for paragraph in prose(page):
                    self.assertIsNone(timing.search(paragraph), "%s: %s" % (page, paragraph))


if __name__ == "__main__":
    unittest.main(verbosity=2)
