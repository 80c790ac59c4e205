# The Debian packages of each command, read by setup.sh and fuzz.sh (and
# the test setup.scripts, which compares them with docs/development.md).

# Building and running the two programs and the library (demo.sh): the
# compiler, CMake, newmat, MPFR.
PROGRAM_PACKAGES="g++ cmake make libnewmat10-dev libmpfr-dev"

# The tests as well (test.sh): pkg-config and GoogleTest; the Python module,
# its tests, the plots and the DEAP example; the module's pip install into a
# virtual environment, offline; the sweeps across cores and the one-node
# Slurm of their test; pagmo2 and the cmaes package, peers that the
# suite's tests run, and OpenBLAS, whose LAPACK gives the DEAP peer's runs
# shown on the pages.
TEST_PACKAGES="pkg-config libgtest-dev"
TEST_PACKAGES="$TEST_PACKAGES python3-dev pybind11-dev python3-numpy python3-matplotlib python3-pytest python3-deap"
TEST_PACKAGES="$TEST_PACKAGES python3-venv python3-pip python3-setuptools python3-wheel"
TEST_PACKAGES="$TEST_PACKAGES parallel slurmctld slurmd slurm-client munge"
TEST_PACKAGES="$TEST_PACKAGES libpagmo-dev libopenblas0-pthread python3-cmaes"

# The fuzz targets (fuzz.sh): clang with libFuzzer and its sanitizers.
FUZZ_PACKAGES="clang libclang-rt-dev"
