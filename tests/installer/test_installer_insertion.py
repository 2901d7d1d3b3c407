"""The three anchored insertion functions, called directly on small files."""
import os
import stat

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from installer_support import import_installer, platform_text

installer = import_installer()
LINE = installer.add_code_after_line
TWO = installer.add_code_after_two_lines
THREE = installer.add_code_after_three_lines
FUNCTIONS = [LINE, TWO, THREE]

NOT_FOUND = "Target line '{}' not found in file. Code not added."


def printed(capsys) -> list[str]:
    return capsys.readouterr().out.splitlines()


@pytest.fixture
def write(tmp_path):
    def write(content: bytes, name="page.html"):
        path = tmp_path / name
        path.write_bytes(content)
        return path

    return write


# (function, file content, anchor, snippet, expected content with LF line ends)
LANDS = [
    # Only the first anchor line counts; later ones are copied unchanged.
    (LINE, b"a\nX1\nb\nX2\n", "X", "\nS\n", "a\nX1\nS\nb\nX2\n"),
    (TWO, b"a\nX1\nb\nX2\n", "X", "\nS\n", "a\nX1\nb\n\nS\nb\nX2\n"),
    (THREE, b"X1\nb\nc\nX2\ne\n", "X", "\nS\n", "X1\nb\nc\nX2\n\nS\nb\nc\nX2\ne\n"),
    # Lines a, b, c with the anchor in a: a, b, the snippet, b, c.
    (TWO, b"a\nb\nc\n", "a", "X\n", "a\nb\nX\nb\nc\n"),
    # The anchor on a last line without a line end: nothing to remove, nothing to copy.
    (LINE, b"a\nX", "X", "\nS\n", "a\nX\nS\n"),
    (TWO, b"a\nX", "X", "\nS\n", "a\nX\nS\n"),
    (THREE, b"a\nX", "X", "\nS\n", "a\nX\nS\n"),
    # The anchor on a last line with its line end.
    (LINE, b"a\nX\n", "X", "\nS\n", "a\nX\nS\n"),
    (TWO, b"a\nX\n", "X", "\nS\n", "a\nX\n\nS\n"),
    (THREE, b"a\nX\n", "X", "\nS\n", "a\nX\n\nS\n"),
    # Fewer than three lines after the anchor: none is copied, they follow the snippet once.
    (THREE, b"X\nb\n", "X", "\nS\n", "X\n\nS\nb\n"),
    (THREE, b"X\nb\nc\n", "X", "\nS\n", "X\n\nS\nb\nc\n"),
    (THREE, b"X\nb\nc\nd", "X", "\nS\n", "X\nb\nc\nd\nS\nb\nc\nd"),
    # A snippet without a final line end runs on into the next line.
    (LINE, b"X\nb\n", "X", "\nS", "X\nSb\n"),
    # CR LF and lone CR end lines on reading; every line end is written as the platform's.
    (LINE, b"a\r\nX\rb\r\n", "X", "\nS\n", "a\nX\nS\nb\n"),
    (TWO, b"a\r\nX\r\nb\rc", "X", "\nS\n", "a\nX\nb\n\nS\nb\nc"),
    # Matching is an exact substring test: every space and the case count.
    (LINE, b"  x \n  X\n  X \n", "  X ", "\nS\n", "  x \n  X\n  X \nS\n"),
    # An empty anchor is in every line.
    (LINE, b"a\nb\n", "", "\nS\n", "a\nS\nb\n"),
    # Text other than ASCII, in the default encoding.
    (LINE, "é\nX ☂\n".encode(), "☂", "\n«S»\n", "é\nX ☂\n«S»\n"),
]


@pytest.mark.parametrize("function, content, anchor, snippet, result", LANDS)
def test_snippet_lands(function, content, anchor, snippet, result, write, capsys):
    path = write(content)
    assert function(str(path), snippet, anchor) is None
    assert path.read_bytes() == platform_text(result)
    assert printed(capsys) == []


@pytest.mark.parametrize("function", FUNCTIONS)
@pytest.mark.parametrize("content", [b"", b"a\r\nb\n", b"  X\n", b"x\n"])
def test_missing_anchor_leaves_file_as_it_was(function, content, write, capsys):
    path = write(content)
    function(str(path), "\nS\n", "   X")
    assert path.read_bytes() == content
    assert printed(capsys) == [NOT_FOUND.format("   X")]


def test_keywords_and_path_forms(write, capsys):
    path = write(b"X\nY\n")
    LINE(target_line="X", code_to_add="\nA\n", file_path=str(path))
    TWO(path, "B\n", target_line="A")
    THREE(os.fsencode(path), "C\n", "X")
    assert path.read_bytes() == platform_text("X\nA\nY\nB\nC\nA\nY\nB\nY\n")
    assert printed(capsys) == []


def test_snippet_already_in_file_is_inserted_again(write):
    path = write(b"X\n")
    for _ in range(2):
        LINE(str(path), "\nS\n", "X")
    assert path.read_bytes() == platform_text("X\nS\nS\n")


def error_of(action) -> str:
    """The error's own text, as Python's own file handling words it."""
    with pytest.raises(Exception) as caught:
        action()
    return f"An error occurred: {caught.value}"


@pytest.mark.parametrize("function", FUNCTIONS)
def test_file_that_cannot_be_read(function, tmp_path, write, capsys):
    missing = tmp_path / "missing.html"
    function(str(missing), "\nS\n", "X")
    assert printed(capsys) == [error_of(lambda: open(str(missing)))]
    assert not missing.exists()

    function(str(tmp_path), "\nS\n", "X")
    assert printed(capsys) == [error_of(lambda: open(str(tmp_path)))]

    undecodable = write(b"X\n\xff\xfe\x00bad\n")
    function(str(undecodable), "\nS\n", "X")
    assert printed(capsys) == [error_of(lambda: open(str(undecodable)).readlines())]
    assert undecodable.read_bytes() == b"X\n\xff\xfe\x00bad\n"


class RaisingPath:
    def __init__(self, error):
        self.error = error

    def __fspath__(self):
        raise self.error


@pytest.mark.parametrize(
    "arguments, message",
    [
        # An int is no path: no descriptor of the process is read or closed.
        ((1, "\nS\n", "X"), "expected str, bytes or os.PathLike object, not int"),
        ((None, "\nS\n", "X"), "expected str, bytes or os.PathLike object, not NoneType"),
        ((RaisingPath(ValueError("no such page")), "\nS\n", "X"), "no such page"),
        (("{path}", "\nS\n", 5), "'in <string>' requires string as left operand, not int"),
        (("{path}", 5, "X"), "write() argument must be str, not int"),
        (("{path}", ["\nS\n"], "X"), "write() argument must be str, not list"),
    ],
)
@pytest.mark.parametrize("function", FUNCTIONS)
def test_wrong_argument_types_are_reported(function, arguments, message, write, capsys):
    path = write(b"X\nb\nc\nd\n")
    function(*(str(path) if a == "{path}" else a for a in arguments))
    assert printed(capsys) == [f"An error occurred: {message}"]
    assert path.read_bytes() == b"X\nb\nc\nd\n"
    assert os.listdir(path.parent) == [path.name]


def test_non_text_anchor_in_empty_file_is_just_not_found(write, capsys):
    path = write(b"")
    LINE(str(path), "\nS\n", 5)
    assert printed(capsys) == [NOT_FOUND.format(5)]


@pytest.mark.parametrize("error", [KeyboardInterrupt(), SystemExit(3)])
@pytest.mark.parametrize("function", FUNCTIONS)
def test_interrupt_and_exit_pass_through(function, error, capsys):
    with pytest.raises(type(error)):
        function(RaisingPath(error), "\nS\n", "X")
    assert printed(capsys) == []


@pytest.mark.parametrize(
    "args, kwargs",
    [
        (("p", "s"), {}),
        (("p", "s", "t", "u"), {}),
        ((), {"file_path": "p", "code_to_add": "s"}),
        (("p", "s", "t"), {"file_path": "p"}),
        (("p", "s"), {"target": "t"}),
        (("p", "s"), {"target_line": "t", "extra": 1}),
    ],
)
@pytest.mark.parametrize("function", FUNCTIONS)
def test_argument_errors_raise_before_any_step(function, args, kwargs, capsys):
    with pytest.raises(TypeError):
        function(*args, **kwargs)
    assert printed(capsys) == []


def test_permission_bits_and_links_are_kept(tmp_path, write):
    path = write(b"X\n")
    path.chmod(0o640)
    link = tmp_path / "link.html"
    link.symlink_to(path.name)
    LINE(str(link), "\nS\n", "X")
    assert link.is_symlink()
    assert path.read_bytes() == platform_text("X\nS\n")
    assert stat.S_IMODE(path.stat().st_mode) == 0o640
    assert sorted(os.listdir(tmp_path)) == ["link.html", "page.html"]


def model(content: str, snippet: str, anchor: str, function) -> str | None:
    """The insertion as the installer is meant to do it, on the decoded text; None when the
    anchor is in no line."""
    text = content.replace("\r\n", "\n").replace("\r", "\n")
    lines = text.splitlines(keepends=True)
    copied = {LINE: 0, TWO: 1, THREE: 3}[function]
    for i, line in enumerate(lines):
        if anchor in line:
            head = line.rstrip("\n") if function is LINE else line
            ahead = lines[i + 1:i + 1 + copied] if i + copied < len(lines) else []
            return "".join(lines[:i] + [head] + ahead + [snippet] + lines[i + 1:])
    return None


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(
    content=st.text(alphabet="aX \r\n", max_size=40),
    snippet=st.text(alphabet="S\n", max_size=4),
    anchor=st.sampled_from(["X", "aX", "X ", " ", "", "X\n", "XX"]),
    function=st.sampled_from(FUNCTIONS),
)
def test_agrees_with_model(content, snippet, anchor, function, tmp_path, capsys):
    path = tmp_path / "page.html"
    path.write_bytes(content.encode())
    function(str(path), snippet, anchor)
    result = model(content, snippet, anchor, function)
    if result is None:
        assert path.read_bytes() == content.encode()
        assert capsys.readouterr().out == NOT_FOUND.format(anchor) + "\n"
    else:
        assert path.read_bytes() == platform_text(result)
        assert printed(capsys) == []
