"""Checks on the paths the sweep writes into its shell and job scripts."""
import re

# What GNU parallel would take for a replacement string ({}, {.}, {/}, {#},
# {1}, {= perl =} ...) in the command it is given.
_REPLACEMENT = re.compile(r"\{[^{}]*\}")


class PathError(ValueError):
    pass


def control_character(path):
    """The first control character in path, or None."""
    for c in path:
        if ord(c) < 0x20 or ord(c) == 0x7f:
            return c
    return None


def check_script_path(option, path):
    """A path that goes into run-one.sh or sweep.sbatch: a line break there
    would end an #SBATCH line and start shell code, so no control character."""
    c = control_character(path)
    if c is not None:
        raise PathError("%s %r holds a control character (%r); choose another path"
                        % (option, path, c))


def check_directory(path):
    """The sweep's directory is also in GNU parallel's command line."""
    check_script_path("--out", path)
    found = _REPLACEMENT.search(path)
    if found:
        raise PathError("--out %r holds %s, which GNU parallel would replace; "
                        "choose another directory" % (path, found.group(0)))


def check_slurm_directory(path):
    """sbatch expands none of the patterns in a log's name that holds a
    backslash, so every task would write one log named %A_%a.out."""
    if "\\" in path:
        raise PathError("--out %r holds a backslash, which stops Slurm from naming each task's "
                        "log; choose another directory" % path)
