"""The run configuration file of ee_ml (entrada.dat): reading a base file and
writing one run's file in the program's own template."""
import re

# (field name as in the README, label in the file), in file order.
FIELDS = [
    ("n_x", "Numero de variables de entrada"),
    ("n_gen_ee", "Numero de Generaciones de la Estrategia de Evolucion"),
    ("Mu", "Numero de padres en la EE. Mu"),
    ("Landa", "Numero de hijos en la EE. Landa"),
    ("N_sigma", "Longitud de la cadena de desviaciones estandar. N_sigma"),
    ("N_alfa", "Longitud de la cadena de angulos. N_alfa"),
    ("Omega_x", "Operador de recombinacion a aplicar en la cadena solucion. Omega_x"),
    ("Omega_sigma", "Operador de recombinacion a aplicar en la cadena de desviaciones. Omega_sigma"),
    ("Omega_alfa", "Operador de recombinacion a aplicar en la cadena de angulos. Omega_alfa"),
    ("Delta_x", "Numero de padres a considerar en la recombinacion de la cadena solucion. Delta_x"),
    ("Delta_sigma", "Numero de padres a considerar en la recombinacion de la cadena de desviaciones. Delta_sigma"),
    ("Delta_alfa", "Numero de padres a considerar en la recombinacion de la cadena de angulos. Delta_alfa"),
    ("Semilla", "Semilla"),
]
FIELD_NAMES = [name for name, _ in FIELDS]
SEED_FIELD = "Semilla"

_INTEGER = r"[+-]?\d+"
_REAL = r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?"


class TemplateError(ValueError):
    pass


def _label_pattern(label):
    # A space in the template matches any white space, or none.
    return r"\s*".join(re.escape(word) for word in label.split(" ")) + r"\s*=\s*"


def _whole_integer(text, pos):
    # "10.5" or "1e1" would be read by the program as 10 or 1 and stop the
    # reading there; such a value is not taken as an integer.
    return pos == len(text) or text[pos] not in ".eE"


def read_base(text):
    """The thirteen values of an entrada.dat text, as integers (the seed as
    its text). Stricter than the program: every field must be there with a
    whole value, since a file the program reads only partly would be
    silently completed with zeros."""
    values = {}
    pos = 0
    for number, (name, label) in enumerate(FIELDS, start=1):
        pos = _read_label(text, pos, number, name, label)
        values[name], pos = _read_value(text, pos, number, name)
    return values


def _read_label(text, pos, number, name, label):
    """Position after the label and its equals sign."""
    # The template's first character is the first label's; between fields
    # its space matches any white space.
    lead = "" if number == 1 else r"\s*"
    found = re.compile(lead + _label_pattern(label)).match(text, pos)
    if not found:
        where = pos if number == 1 else _skip_space(text, pos)
        raise TemplateError("field %d (%s): expected \"%s =\" at %s"
                            % (number, name, label, _position(text, where)))
    return found.end()


def _read_value(text, pos, number, name):
    """The value (an int, or the seed's text) and the position after it."""
    is_seed = name == SEED_FIELD
    found = re.compile(_REAL if is_seed else _INTEGER).match(text, pos)
    if not found or (not is_seed and not _whole_integer(text, found.end())):
        raise TemplateError("field %d (%s): expected %s at %s" % (
            number, name, "a number" if is_seed else "an integer",
            _position(text, _skip_space(text, pos))))
    return (found.group(0) if is_seed else int(found.group(0))), found.end()


def _skip_space(text, pos):
    while pos < len(text) and text[pos].isspace():
        pos += 1
    return pos


def _position(text, pos):
    line = text.count("\n", 0, pos) + 1
    column = pos - (text.rfind("\n", 0, pos) + 1) + 1
    return "line %d, column %d" % (line, column)


def write_run_file(values):
    """entrada.dat for one run: one label, its equals sign and its value per line."""
    return "".join("%s = %s\n" % (label, values[name]) for name, label in FIELDS)
