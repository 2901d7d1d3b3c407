"""What a posted body may hold before anything is done with it: a JSON object or a form of
text the server can store and send back (valid UTF-8 without lone surrogates, which JSON's
\\ud800 escapes would let in), nested no deeper than a form or a question ever is."""
from __future__ import annotations

import json
from urllib.parse import parse_qs

MAX_DEPTH = 16  # a form is flat; a question is an object of texts and numbers


class NotAccepted(ValueError):
    """A body refused before any work or write; the message says why."""


def sound(data: object) -> None:
    """Raises NotAccepted when `data` nests deeper than MAX_DEPTH or holds a text that is not
    valid Unicode. Walked without recursion, so no body can exhaust the stack."""
    pending: list[tuple[object, int]] = [(data, 1)]
    while pending:
        value, depth = pending.pop()
        if depth > MAX_DEPTH:
            raise NotAccepted(f"nested deeper than {MAX_DEPTH} levels")
        if isinstance(value, str):
            try:
                value.encode("utf-8")
            except UnicodeEncodeError:
                raise NotAccepted("a text holds a lone surrogate, which is no character") from None
        elif isinstance(value, dict):
            pending += [(key, depth) for key in value]
            pending += [(item, depth + 1) for item in value.values()]
        elif isinstance(value, list):
            pending += [(item, depth + 1) for item in value]


def json_object(body: bytes) -> dict[str, object]:
    """The body as a JSON object, or NotAccepted."""
    try:
        data = json.loads(body.decode("utf-8"))
    except RecursionError:
        raise NotAccepted(f"not JSON: nested deeper than {MAX_DEPTH} levels") from None
    except (ValueError, UnicodeDecodeError) as e:
        raise NotAccepted(f"not JSON: {e}") from None
    if not isinstance(data, dict):
        raise NotAccepted("not a JSON object")
    sound(data)
    return data


def form(body: bytes, content_type: str) -> dict[str, object]:
    """The posted form as the host saves it: field name -> value (a list when repeated)."""
    if content_type.split(";")[0].strip().lower() == "application/json":
        return json_object(body)
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError as e:
        raise NotAccepted(f"not UTF-8: {e}") from None
    fields = parse_qs(text, keep_blank_values=True, strict_parsing=False)
    data: dict[str, object] = {name: values[0] if len(values) == 1 else values for name, values in fields.items()}
    sound(data)
    return data
