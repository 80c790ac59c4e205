"""The Python blocks of the README and docs/python.md are the real files,
commands and outputs (the install commands: test_install.py)."""

import os
import shlex

import pytest

from doc_blocks import SOURCE, clean_env, page_block, run_shell, workdir


def test_first_program_is_the_file_and_prints_what_is_shown(tmp_path):
    path = os.path.join(SOURCE, "examples", "python_first_search.py")
    with open(path) as f:
        assert page_block("docs/python.md", "`examples/python_first_search.py`, complete:") == f.read()
    command = page_block("README.md", "In the build tree the module lies in `build/python`, so that")
    assert command == "PYTHONPATH=build/python /usr/bin/python3 examples/python_first_search.py\n"
    output = run_shell(command, workdir(tmp_path), clean_env())
    assert page_block("README.md", "examples/python_first_search.py\n```\n\nprints") == output


def test_deap_example_prints_what_is_shown(tmp_path):
    pytest.importorskip("deap", reason="the example needs python3-deap")
    command = page_block("docs/python.md", "`--plot FILE` writes the convergence curves:")
    assert command.startswith("PYTHONPATH=build/python /usr/bin/python3 examples/memetic_deap.py ")
    output = run_shell(command, workdir(tmp_path), clean_env())
    assert page_block("docs/python.md", shlex.split(command)[-1] + "\n```") == output


def test_options_example_prints_what_is_shown(tmp_path):
    command = page_block("docs/python.md", "`minimize`:")
    assert command == "PYTHONPATH=build/python /usr/bin/python3 examples/python_options.py\n"
    output = run_shell(command, workdir(tmp_path), clean_env())
    assert page_block("docs/python.md", "examples/python_options.py\n```\n\nprints") == output


def test_bipop_example_prints_what_is_shown(tmp_path):
    command = page_block("docs/python.md", "with the box method `transform`")
    assert command == "PYTHONPATH=build/python /usr/bin/python3 examples/python_bipop.py\n"
    output = run_shell(command, workdir(tmp_path), clean_env())
    assert page_block("docs/python.md", "examples/python_bipop.py\n```\n\nprints") == output


def test_pool_example_is_the_file_and_runs_as_shown(tmp_path):
    path = os.path.join(SOURCE, "examples", "ask_tell_pool.py")
    with open(path) as f:
        assert page_block("docs/python.md", "`examples/ask_tell_pool.py`, complete:") == f.read()
    command = page_block("docs/python.md", "four workers:")
    assert command == "PYTHONPATH=build/python /usr/bin/python3 examples/ask_tell_pool.py --workers 4\n"
    lines = run_shell(command, workdir(tmp_path), clean_env()).splitlines()
    assert lines[1] == "the pool's search, the same bits: True"
    assert lines[2].startswith("one by one ") and lines[2].endswith(" times faster")
