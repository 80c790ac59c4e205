"""The fenced code blocks of a Markdown page, for the tests that check the
documentation's blocks against what the programs do."""


def fenced_blocks(text, name="the page"):
    """(line number, body) of every fenced block of text, each body without
    its fence's indentation."""
    found, body, start, indent = [], None, 0, 0
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.strip()
        if body is None and stripped.startswith("```"):
            body, start, indent = [], number, len(line) - len(line.lstrip())
        elif body is not None and stripped == "```":
            found.append((start, "\n".join(body) + "\n"))
            body = None
        elif body is not None:
            body.append(line[indent:])
    assert body is None, "%s: the block at line %d is not closed" % (name, start)
    return found
