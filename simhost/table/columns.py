"""Text that fits a width: tables of a name column and figure columns, and wrapped prose.
A table too wide for the width goes on in further blocks of the same rows, each block
repeating the names, so that no line is longer than the width."""
from __future__ import annotations

import textwrap
from typing import Sequence

WIDTH = 80  # the narrowest terminal the command line writes for
GAP = "  "


def table(head: Sequence[str], body: Sequence[Sequence[str]], width: int = WIDTH, *,
          indent: str = "") -> list[str]:
    """Rows under their head, the first column left-aligned (names), the others right-aligned
    (figures); the figure columns split into as many blocks as the width needs, a blank line
    between blocks. A name too long to share a line with one figure column gets a line of its
    own, the figures indented beneath it."""
    rows = [list(head), *(list(r) for r in body)]
    widths = [max(len(r[i]) for r in rows) for i in range(len(head))]
    room = width - len(indent)
    names_apart = len(widths) > 1 and widths[0] + len(GAP) + widths[1] > room
    lead = len(GAP) if names_apart else widths[0]  # what stands left of the first figure column
    blocks: list[list[int]] = []
    used = room  # no block open yet
    for i in range(1, len(widths)):
        if used + len(GAP) + widths[i] > room:
            blocks.append([])
            used = lead - len(GAP) if names_apart else lead
        blocks[-1].append(i)
        used += len(GAP) + widths[i]
    out: list[str] = []
    for k, block in enumerate(blocks or [[]]):
        if k:
            out.append("")
        for row in rows:
            figures = GAP.join(row[i].rjust(widths[i]) for i in block)
            if names_apart:
                out += [f"{indent}{row[0]}", f"{indent}{GAP}{figures}"]
            else:
                out.append(f"{indent}{row[0].ljust(widths[0])}{GAP}{figures}".rstrip())
    return out


def prose(text: str, width: int = WIDTH, *, indent: str = "", hang: str = "") -> list[str]:
    """A paragraph wrapped to the width: its first line at `indent`, the next ones at
    `indent + hang`."""
    return textwrap.wrap(text, width, initial_indent=indent, subsequent_indent=indent + hang,
                         break_long_words=False, break_on_hyphens=False) or [indent.rstrip()]
