"""The grid of `sweep run-cmaes`: algorithms, functions, dimensions,
instances and seeds read from its options and checked, the programs that run
them found (a peer that is not installed refused with its package), and the
sweep's manifest."""
import ast
import os
import re
import shlex
import subprocess

from . import grid
from . import manifest as manifest_io
from .cmaes_run import KIND, PACKAGE_RESTARTS

# Each algorithm: its program in the build tree, and how it is started.
ALGORITHMS = ("project", "project-ipop", "project-bipop", "pagmo", "deap", "cmaes", "cmaes-ipop",
              "cmaes-bipop")
PROGRAM_FILES = {"project": "cmaes_run", "project-ipop": "cmaes_run", "project-bipop": "cmaes_run",
                 "pagmo": "pagmo_run", "deap": "deap_run.py",
                 "cmaes": "cmaes_package_run.py", "cmaes-ipop": "cmaes_package_run.py",
                 "cmaes-bipop": "cmaes_package_run.py"}
PYTHON_PEERS = ("deap", "cmaes", "cmaes-ipop", "cmaes-bipop")
PYTHON = "/usr/bin/python3"
MAX_SEED = 4294967295
# The project's own suite, and COCO's bbob suite (its functions 1 to 24,
# instances from 1, dimensions up to 40).
SUITES = ("project", "bbob")
BBOB_FUNCTIONS = 24
BBOB_MAX_DIM = 40
DEFAULT_BUDGET = "10000*dim"


class SuiteError(ValueError):
    pass


def parse_integers(option, text, lowest=None):
    """'2,5,10' or '1-5' or a mix: distinct integers in the order given."""
    values = []
    for part in text.split(","):
        m = re.fullmatch(r"\s*(-?\d+)\s*(?:-\s*(-?\d+)\s*)?", part)
        if not m:
            raise SuiteError("%s: cannot read %r (write for example 1-5 or 2,5,10)"
                             % (option, part))
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) is not None else first
        if last < first or last - first >= grid.MAX_RUNS:
            raise SuiteError("%s: range %r is empty or too long" % (option, part.strip()))
        for value in range(first, last + 1):
            if value in values:
                raise SuiteError("%s: %d given twice" % (option, value))
            if lowest is not None and value < lowest:
                raise SuiteError("%s: %d is below %d" % (option, value, lowest))
            values.append(value)
    return values


def parse_names(option, text, known):
    names = [name.strip() for name in text.split(",")]
    for name in names:
        if name not in known:
            raise SuiteError("%s: unknown %r (one of %s)" % (option, name, ", ".join(known)))
        if names.count(name) > 1:
            raise SuiteError("%s: %s given twice" % (option, name))
    return names


def parse_seeds(text):
    try:
        seeds = grid.parse_seeds(text)
    except grid.GridError as e:
        raise SuiteError(str(e))
    for seed in seeds:
        if not 0 <= seed <= MAX_SEED:
            raise SuiteError("--seeds: %d is outside 0 to %d, the programs' seeds" % (seed,
                                                                                   MAX_SEED))
    return seeds


def check_budget(text):
    """An integer, or an expression of dim with integers, + - * // and parentheses."""
    try:
        tree = ast.parse(text, mode="eval")
    except SyntaxError:
        raise SuiteError("--budget: cannot read %r" % text)
    allowed = (ast.Expression, ast.BinOp, ast.UnaryOp, ast.Add, ast.Sub, ast.Mult, ast.FloorDiv,
               ast.USub, ast.UAdd, ast.Load)
    for node in ast.walk(tree):
        if isinstance(node, ast.Constant) and type(node.value) is int:
            continue
        if isinstance(node, ast.Name) and node.id == "dim":
            continue
        if not isinstance(node, allowed):
            raise SuiteError("--budget %s: only integers, dim, + - * // and parentheses" % text)
    return text


def budget_for(text, dim):
    value = eval(compile(ast.parse(text, mode="eval"), "--budget", "eval"),
                 {"__builtins__": {}}, {"dim": dim})
    if not 1 <= value <= 2147483647:
        raise SuiteError("--budget %s is %d at dim %d: it must be 1 to 2147483647"
                         % (text, value, dim))
    return value


def parse_box(text):
    """'lo,hi' with lo < hi, or 'none'; as the programs print it."""
    if text == "none":
        return text
    lo, sep, hi = text.partition(",")
    try:
        low, high = float(lo), float(hi)
    except ValueError:
        low = high = None
    if not sep or low is None or not low < high:
        raise SuiteError("--box takes lo,hi with lo < hi, or none")
    return text


def parse_sigma(text):
    try:
        value = float(text)
    except ValueError:
        value = 0.0
    if not value > 0.0 or value == float("inf"):
        raise SuiteError("--sigma takes a positive number")
    return text


def default_sigma(box):
    """The programs' own default: a fifth of the box's width, 2 without one."""
    if box == "none":
        return "2"
    lo, hi = (float(v) for v in box.split(","))
    return "%g" % ((hi - lo) / 5.0)


def programs(build, algorithms):
    """{algorithm: the command that starts its program}; a program or peer
    that is missing is refused, naming what to install or build."""
    folder = os.path.join(build, "suite_runs")
    found = {}
    for algorithm in algorithms:
        path = os.path.abspath(os.path.join(folder, PROGRAM_FILES[algorithm]))
        if algorithm == "pagmo" and not os.path.exists(path):
            raise SuiteError("--algorithm pagmo: %s is not built; it needs pagmo2 (Debian "
                             "package libpagmo-dev), then a build of the tree" % path)
        if algorithm == "deap" and not python_module_installed("deap"):
            raise SuiteError("--algorithm deap: DEAP is not installed (Debian package "
                             "python3-deap)")
        if algorithm in PACKAGE_RESTARTS and not python_module_installed("cmaes"):
            raise SuiteError("--algorithm %s: the cmaes package is not installed (Debian "
                             "package python3-cmaes)" % algorithm)
        if not os.path.exists(path):
            raise SuiteError("%s is not built: cmake --build %s" % (path, build))
        found[algorithm] = [PYTHON, path] if algorithm in PYTHON_PEERS else [path]
    return found


def python_module_installed(name):
    try:
        return subprocess.run([PYTHON, "-c", "import " + name],
                              capture_output=True).returncode == 0
    except OSError:
        return False


def function_names(command):
    """The suite's functions, as the program's --help lists them."""
    text = subprocess.run(command + ["--help"], capture_output=True, text=True).stdout
    return text.split("Functions:")[1].split() if "Functions:" in text else []


def suite_functions(suite, project_names):
    """The suite's function names: bbob's are the project's first 24."""
    return project_names[:BBOB_FUNCTIONS] if suite == "bbob" else project_names


def check_suite_grid(suite, dims, instances):
    """bbob holds dimensions up to 40 and instances from 1."""
    if suite != "bbob":
        return
    for dim in dims:
        if dim > BBOB_MAX_DIM:
            raise SuiteError("--dims: %d is above %d, the bbob suite's largest" % (dim,
                                                                              BBOB_MAX_DIM))
    for instance in instances:
        if instance < 1:
            raise SuiteError("--instances: %d is below 1, the bbob suite's first" % instance)


def parse_functions(text, known):
    if text == "all":
        return list(known)
    return parse_names("--function", text, known)


def version(algorithm, command):
    """The tree's version of the program, and the peer library's own."""
    own = manifest_io.program_version(command[-1])
    if algorithm == "pagmo":
        return "%s; pagmo2 %s" % (own, package_version("libpagmo-dev"))
    if algorithm == "deap":
        return "%s; DEAP %s" % (own, package_version("python3-deap"))
    if algorithm in PACKAGE_RESTARTS:
        return "%s; cmaes %s" % (own, package_version("python3-cmaes"))
    return own


def package_version(name):
    try:
        done = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                              capture_output=True, text=True)
    except OSError:
        return "unknown"
    return done.stdout.strip() or "unknown"


def base_settings(options):
    """What every run shares; the suite only when it is not the project's, so
    that a default sweep's sweep.json is as before."""
    base = {"budget": options.budget, "sigma": options.sigma, "box": options.box}
    if options.suite != "project":
        base["suite"] = options.suite
    return base


def suite_of(manifest):
    return manifest["base"].get("suite", "project")


def config_id(algorithm, function, dim, instance):
    return "%s_%s_d%d_i%d" % (algorithm, function, dim, instance)


def build(options, command_line):
    """The manifest of a run-cmaes sweep. options: algorithms, functions,
    dims, instances, seeds (lists), budget, sigma (None: the default), box,
    tag, build."""
    commands = programs(options.build, options.algorithms)
    sigma = options.sigma or default_sigma(options.box)
    configs = []
    for algorithm in options.algorithms:
        for function in options.functions:
            for dim in options.dims:
                for instance in options.instances:
                    configs.append({"id": config_id(algorithm, function, dim, instance),
                                    "values": {"algorithm": algorithm, "function": function,
                                               "dim": dim, "instance": instance,
                                               "budget": budget_for(options.budget, dim),
                                               "sigma": sigma, "box": options.box}})
    try:
        grid.check_size(configs, options.seeds)
    except grid.GridError as e:
        raise SuiteError(str(e))
    return {
        "kind": KIND,
        "tag": options.tag,
        "base": base_settings(options),
        "grid": [{"field": "algorithm", "values": options.algorithms},
                 {"field": "function", "values": options.functions},
                 {"field": "dim", "values": options.dims},
                 {"field": "instance", "values": options.instances}],
        "links": [],
        "seeds": options.seeds,
        "cada": None,
        "program": commands,
        "program_sha256": {a: manifest_io.file_sha256(c[-1]) for a, c in commands.items()},
        "program_version": {a: version(a, c) for a, c in commands.items()},
        "command": " ".join(shlex.quote(a) for a in command_line),
        "configs": configs,
        "runs": [{"config": c["id"], "seed": seed, "dir": grid.run_dir(c["id"], seed)}
                 for c in configs for seed in options.seeds],
    }
