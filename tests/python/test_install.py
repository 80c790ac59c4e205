"""The install commands of docs/python.md, run in a clean copy of the tree (the
tracked files only, as a fresh clone has them): pip into a virtual
environment and out again, cmake --install into a prefix of one's own, and
/usr/local, where Debian's /usr/bin/python3 finds the package."""

import fnmatch
import os
import shutil
import subprocess
import sys

import pytest

from doc_blocks import BUILD, SOURCE, page_block, run_shell

PYTHON_DIR = "python%d.%d" % sys.version_info[:2]


def clean_copy(tmp_path):
    """The tracked files of the source tree, with their contents as they are;
    where there is no git (a copied tree, a minimal system), the tree less
    what .gitignore names (build trees, sweeps) and git's own files."""
    tree = tmp_path / "tree"
    try:
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], capture_output=True)
    except FileNotFoundError:
        listed = None
    if listed is None or listed.returncode != 0:
        with open(os.path.join(SOURCE, ".gitignore")) as f:
            ignored = [line.strip().strip("/") for line in f if line.strip()]
        shutil.copytree(SOURCE, tree, ignore=lambda directory, names: [
            n for n in names if n == ".git" or (directory == SOURCE and any(
                fnmatch.fnmatch(n, pattern) for pattern in ignored))])
        return tree
    for name in listed.stdout.decode().split("\0"):
        if name and os.path.isfile(os.path.join(SOURCE, name)):
            os.makedirs(tree / os.path.dirname(name), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, name), tree / name)
    return tree


def user_env(home):
    """A user's shell: no test settings, no sanitizer preload (what these
    commands build is not instrumented); the tests' compiler launcher, if
    any, so that rebuilding the library is quick; nothing from the network."""
    env = {"PATH": os.environ["PATH"], "HOME": str(home), "PIP_NO_INDEX": "1",
           "PIP_NO_CACHE_DIR": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1",
           "CMAKE_BUILD_PARALLEL_LEVEL": "4"}
    launcher = os.environ.get("CMAES_LS_COMPILER_LAUNCHER")
    if launcher:
        env["CMAKE_CXX_COMPILER_LAUNCHER"] = env["CMAKE_C_COMPILER_LAUNCHER"] = launcher
        if os.path.basename(launcher) == "ccache":
            # The tests' cache, although HOME moved; paths relative to the
            # copy, which lies in a new directory each time.
            env["CCACHE_DIR"] = subprocess.run([launcher, "--get-config", "cache_dir"],
                                               capture_output=True, text=True).stdout.strip()
            env["CCACHE_BASEDIR"] = str(home)
    return env


def with_cmake(block):
    """The block with the CMake that configured the tests."""
    cmake = os.environ.get("CMAKE_COMMAND", "cmake")
    return block.replace("cmake ", cmake + " ")


def package_files(directory):
    return sorted(p for p in os.listdir(directory) if p.startswith("cmaes_ls"))


def test_pip_installs_into_a_venv_and_uninstalls(tmp_path):
    tree = clean_copy(tmp_path)
    block = page_block("docs/python.md", "In a virtual environment that sees\nDebian's numpy:")
    assert block.startswith("/usr/bin/python3 -m venv --system-site-packages venv\n")
    install, check, uninstall = block.splitlines()[1:]
    assert install == "venv/bin/pip install --no-build-isolation ."
    assert uninstall == "venv/bin/pip uninstall --yes cmaes_ls"
    env = user_env(tmp_path)
    run_shell("\n".join(block.splitlines()[:2]) + "\n", tree, env)
    site = tree / "venv" / "lib" / PYTHON_DIR / "site-packages"
    assert package_files(site) == ["cmaes_ls", "cmaes_ls-%s.dist-info" % os.environ["CMAES_LS_VERSION"]]
    assert sorted(p.name for p in (site / "cmaes_ls").iterdir() if p.name != "__pycache__") == [
        "__init__.py", "__init__.pyi", "_core.cpython-%d%d-x86_64-linux-gnu.so" % sys.version_info[:2],
        "py.typed"]
    # Imported from elsewhere than the tree, as a user would.
    assert run_shell(check.replace("venv/", str(tree / "venv") + "/"), tmp_path, env) == \
        os.environ["CMAES_LS_VERSION"] + "\n"
    run_shell(uninstall, tree, env)
    assert package_files(site) == []


def test_cmake_installs_into_a_prefix_of_ones_own(tmp_path):
    tree = clean_copy(tmp_path)
    block = page_block("docs/python.md", "With a build directory of its own, without\nthe tests, and only the module (`--component python`):")
    assert block.startswith("cmake -S . -B build-module -DCMAKE_INSTALL_PREFIX=\"$HOME/opt/cmaes_ls\"")
    output = run_shell(with_cmake(block), tree, user_env(tmp_path))
    assert output.splitlines()[-1] == "<class 'cmaes_ls.LocalSearch'>"
    site = tmp_path / "opt" / "cmaes_ls" / "lib" / PYTHON_DIR / "site-packages"
    assert package_files(site) == ["cmaes_ls"]

    # The same build configured for /usr/local, installed under DESTDIR:
    # the package lands in the directory Debian's interpreter reads.
    env = user_env(tmp_path)
    cmake = os.environ.get("CMAKE_COMMAND", "cmake")
    run_shell(cmake + " -S . -B build-module -DCMAKE_INSTALL_PREFIX=/usr/local >/dev/null\n"
              "DESTDIR=\"$HOME/root\" " + cmake + " --install build-module --component python\n",
              tree, env)
    searched = subprocess.run(["/usr/bin/python3", "-c", "import sys; print('\\n'.join(sys.path))"],
                              capture_output=True, text=True, check=True, env={"PATH": "/usr/bin:/bin"})
    debian_dir = "/usr/local/lib/%s/dist-packages" % PYTHON_DIR
    assert debian_dir in searched.stdout.splitlines()
    staged = str(tmp_path / "root") + debian_dir
    assert package_files(staged) == ["cmaes_ls"]
    found = run_shell("PYTHONPATH=%s /usr/bin/python3 -c 'import cmaes_ls; print(cmaes_ls.__file__)'"
                      % staged, tmp_path, env)
    assert found == staged + "/cmaes_ls/__init__.py\n"


def clean_env():
    """PATH alone, but for the sanitizers' runtime that an instrumented
    module needs loaded first."""
    env = {"PATH": "/usr/bin:/bin"}
    for name in ("LD_PRELOAD", "ASAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def test_install_with_a_prefix_puts_the_module_where_the_pages_say(tmp_path):
    # This build was configured for the default prefix, as the library's
    # install command is; --prefix moves the prefix but keeps the directory.
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        configured = [line.strip() for line in f if line.startswith("CMAKE_INSTALL_PREFIX:")]
    if configured != ["CMAKE_INSTALL_PREFIX:PATH=/usr/local"]:
        pytest.skip("this build is configured for another prefix: %s" % configured)
    cmake = os.environ.get("CMAKE_COMMAND", "cmake")
    prefix = tmp_path / "opt" / "cmaes_ls"
    subprocess.run([cmake, "--install", BUILD, "--prefix", str(prefix), "--component", "python"],
                   check=True, capture_output=True)
    place = prefix / "lib" / PYTHON_DIR / "dist-packages"
    assert package_files(place) == ["cmaes_ls"]
    with open(os.path.join(SOURCE, "docs", "library.md")) as f:
        assert "| `lib/python3.X/dist-packages/cmaes_ls/` | the Python module" in f.read()
    with open(os.path.join(SOURCE, "docs", "python.md")) as f:
        assert "`$HOME/opt/cmaes_ls/lib/python3.X/dist-packages`" in " ".join(f.read().split())
    found = subprocess.run(["/usr/bin/python3", "-c", "import cmaes_ls; print(cmaes_ls.__file__)"],
                           capture_output=True, text=True, check=True,
                           env=dict(clean_env(), PYTHONPATH=str(place)))
    assert found.stdout == str(place / "cmaes_ls" / "__init__.py") + "\n"
