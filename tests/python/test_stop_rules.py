"""The stop rules as one table: the library's rows reach the module's
parser, its docstrings and the guide's table unchanged."""

import os
import re

import numpy as np
import pytest

import cmaes_ls

SOURCE = os.environ["CMAES_LS_SOURCE"]


def page(name):
    with open(os.path.join(SOURCE, "docs", name)) as f:
        return f.read()


def plain(text):
    """A table cell as text: no backquotes, no escaped bars."""
    return text.replace("`", "").replace("\\|", "|").strip()


def test_the_guide_table_is_the_library_table():
    rows = re.findall(r"^\| `(\w+)` \| `(\w+)` \| (.+?) \| .+ \|$", page("library.md"), re.M)
    assert [(name, reason, plain(meaning)) for name, reason, meaning in rows] == [
        (rule.name, rule.reason, rule.meaning) for rule in cmaes_ls.STOP_RULES]


def test_the_docstrings_and_the_python_page_name_every_rule_and_reason():
    python_page = page("python.md")
    for rule in cmaes_ls.STOP_RULES:
        assert rule.name in cmaes_ls.LocalSearch.__doc__
        assert '"%s"' % rule.reason in cmaes_ls.Result.__doc__
        assert "`%s`" % rule.name in python_page
        assert '`"%s"`' % rule.reason in python_page


@pytest.mark.parametrize("rule", cmaes_ls.STOP_RULES, ids=lambda r: r.name)
def test_every_rule_is_accepted_and_its_kind_checked(rule):
    def f(x):
        return float(np.sum(x * x))

    cmaes_ls.LocalSearch(f, 3, stop={rule.name: 7})
    with pytest.raises(ValueError, match=re.escape('stop["%s"]' % rule.name)):
        cmaes_ls.LocalSearch(f, 3, stop={rule.name: -1})
    if rule.kind == "count":
        with pytest.raises(TypeError):
            cmaes_ls.LocalSearch(f, 3, stop={rule.name: 2.5})
    else:
        cmaes_ls.LocalSearch(f, 3, stop={rule.name: 2.5})


def test_an_unknown_rule_is_refused_with_the_names_of_all():
    with pytest.raises(ValueError) as refused:
        cmaes_ls.LocalSearch(lambda x: 0.0, 2, stop={"tolf": 1.0})
    assert "(the rules: %s)" % ", ".join(r.name for r in cmaes_ls.STOP_RULES) in str(refused.value)


def test_the_default_population_size():
    assert [cmaes_ls.default_popsize(n) for n in (1, 2, 3, 10, 100)] == [4, 6, 7, 10, 17]
