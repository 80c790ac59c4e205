#!/usr/bin/python3
"""The set-up scripts: each command's package list is the development page's
table; the services the tests start themselves are left disabled at boot
(on a scratch root); a build directory without its tests is caught; the
summary of test.sh names every skip with its reason."""
import os
import re
import subprocess
import tempfile
import unittest

SOURCE = os.environ["SOURCE_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
SCRIPTS = os.path.join(SOURCE, "scripts")


def package_lists():
    """The variables of scripts/packages.sh, as sets."""
    names = ["PROGRAM_PACKAGES", "TEST_PACKAGES", "FUZZ_PACKAGES"]
    shown = subprocess.run(
        ["sh", "-c", ". ./packages.sh && " + " && ".join('echo "$%s"' % n for n in names)],
        cwd=SCRIPTS, capture_output=True, text=True, check=True).stdout.splitlines()
    return {n: set(line.split()) for n, line in zip(names, shown)}


def table_of_packages():
    with open(os.path.join(SOURCE, "docs", "development.md")) as f:
        page = f.read()
    section = page[page.index("## Packages\n"):page.index("## Building by hand")]
    groups = {}
    for package, group in re.findall(r"^\| `([^`]+)` \| (\w+) \| [^|]*\S[^|]* \|$", section, re.M):
        groups.setdefault(group, set()).add(package)
    return groups


class Packages(unittest.TestCase):
    def test_each_command_installs_the_rows_of_its_group(self):
        lists = package_lists()
        self.assertEqual(table_of_packages(), {"programs": lists["PROGRAM_PACKAGES"],
                                               "tests": lists["TEST_PACKAGES"],
                                               "fuzzing": lists["FUZZ_PACKAGES"]})

    def test_the_programs_need_five_packages(self):
        self.assertEqual(len(package_lists()["PROGRAM_PACKAGES"]), 5)


class NoBootStart(unittest.TestCase):
    def test_services_are_left_disabled_and_others_untouched(self):
        with tempfile.TemporaryDirectory() as root:
            wants = os.path.join(root, "etc", "systemd", "system", "multi-user.target.wants")
            rc2 = os.path.join(root, "etc", "rc2.d")
            os.makedirs(wants)
            os.makedirs(rc2)
            for name in ["munge", "slurmctld", "slurmd", "postgresql"]:
                os.symlink("/lib/systemd/system/%s.service" % name,
                           os.path.join(wants, name + ".service"))
                os.symlink("../init.d/" + name, os.path.join(rc2, "S01" + name))
            subprocess.run([os.path.join(SCRIPTS, "no-boot-start.sh"), root,
                            "munge", "slurmctld", "slurmd"], check=True)
            self.assertEqual(sorted(os.listdir(wants)), ["postgresql.service"])
            self.assertEqual(sorted(os.listdir(rc2)),
                             ["K01munge", "K01slurmctld", "K01slurmd", "S01postgresql"])
            self.assertEqual(os.readlink(os.path.join(rc2, "K01munge")), "../init.d/munge")


class BuildTree(unittest.TestCase):
    def test_a_build_directory_without_its_tests_fails(self):
        cases = [
            ("BUILD_TESTING:BOOL=ON\nEVO_BUILD_TESTS:BOOL=ON\n", None),
            ("BUILD_TESTING:BOOL=OFF\nEVO_BUILD_TESTS:BOOL=ON\n", "without BUILD_TESTING"),
            ("BUILD_TESTING:BOOL=ON\nEVO_BUILD_TESTS:BOOL=OFF\n", "without EVO_BUILD_TESTS"),
            ("EVO_BUILD_TESTS:BOOL=ON\n", "without BUILD_TESTING"),
        ]
        for cache, complaint in cases:
            with self.subTest(cache=cache), tempfile.TemporaryDirectory() as tree:
                with open(os.path.join(tree, "CMakeCache.txt"), "w") as f:
                    f.write("CMAKE_BUILD_TYPE:STRING=Release\n" + cache)
                done = subprocess.run(
                    [CMAKE, "-DBUILD_TREE=" + tree, "-P",
                     os.path.join(SOURCE, "tests", "setup", "build_tree.cmake")],
                    capture_output=True, text=True)
                if complaint is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                else:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(complaint, " ".join(done.stderr.split()))


JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="x" tests="6" failures="0" disabled="0" skipped="1">
  <testcase name="sweep.slurm" classname="sweep.slurm" time="1" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>SKIPPED: not root
</system-out>
  </testcase>
  <testcase name="python.install" classname="python.install" time="1" status="run">
    <system-out>..s
=========================== short test summary info ============================
SKIPPED [1] ../tests/python/test_install.py:122: this build is configured for another prefix
2 passed, 1 skipped in 0.2s
</system-out>
  </testcase>
  <testcase name="sweep.cmaes.SuitePeersTest" classname="sweep.cmaes.SuitePeersTest" time="1" status="run">
    <system-out>test_peers (__main__.SuitePeersTest.test_peers) ... skipped 'pagmo_run is not built'
test_other (__main__.SuitePeersTest.test_other) ... ok
</system-out>
  </testcase>
  <testcase name="symeig.Wide.Avx512" classname="symeig.Wide.Avx512" time="1" status="run">
    <system-out>[ RUN      ] Wide.Avx512
symeig_test.cpp:10: Skipped
this processor has no AVX-512

[  SKIPPED ] Wide.Avx512 (0 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Wide.Avx512
</system-out>
  </testcase>
  <testcase name="suite_runs.peers" classname="suite_runs.peers" time="1" status="run">
    <system-out>pagmo2 is not installed (pagmo2: libpagmo-dev, deap: python3-deap): skipped
</system-out>
  </testcase>
  <testcase name="ee_ml.plain" classname="ee_ml.plain" time="1" status="run">
    <system-out>all 12 cases ok, none skipped
</system-out>
  </testcase>
</testsuite>
"""


class SkipSummary(unittest.TestCase):
    def summary(self, junit):
        with tempfile.NamedTemporaryFile("w", suffix=".xml") as f:
            f.write(junit)
            f.flush()
            return subprocess.run(["/usr/bin/python3", os.path.join(SCRIPTS, "skip-summary"),
                                   f.name], capture_output=True, text=True, check=True).stdout

    def test_every_kind_of_skip_is_listed_with_its_reason(self):
        self.assertEqual(self.summary(JUNIT).splitlines(), [
            "Skipped (5):",
            "  sweep.slurm: not root",
            "  python.install ../tests/python/test_install.py:122: "
            "this build is configured for another prefix",
            "  sweep.cmaes.SuitePeersTest SuitePeersTest.test_peers: pagmo_run is not built",
            "  symeig.Wide.Avx512 Wide.Avx512: this processor has no AVX-512",
            "  suite_runs.peers: pagmo2 is not installed (pagmo2: libpagmo-dev, deap: python3-deap)",
        ])

    def test_a_run_without_skips_says_so(self):
        passed = re.sub(r"<testcase name=\"sweep.slurm\".*?</testcase>", "", JUNIT, flags=re.S)
        passed = re.sub(r"(?s)<testcase name=\"(python|sweep\.cmaes|symeig|suite_runs)[^\"]*\".*?</testcase>",
                        "", passed)
        self.assertEqual(self.summary(passed), "Skipped: none\n")


if __name__ == "__main__":
    unittest.main()
