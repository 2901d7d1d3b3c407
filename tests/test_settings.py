"""Reading the saved form."""
import json

import pytest


@pytest.fixture
def form(tmp_path):
    path = tmp_path / "form_data.txt"

    def write(content):
        path.write_bytes(content if isinstance(content, bytes) else content.encode())
        return str(path)

    return write


@pytest.mark.parametrize("content, expected", [
    (json.dumps({"Drifting_Lanterns_option": "DL FTW", "option_menu_mode": "Conservative", "x": 1}),
     ("DL FTW", "Conservative")),
    ("{}", (None, None)),
    (json.dumps({"Drifting_Lanterns_option": "DL NO FTW"}), ("DL NO FTW", None)),
    (json.dumps({"Drifting_Lanterns_option": None, "option_menu_mode": "Normal"}), (None, "Normal")),
])
def test_saved_form_gives_option_and_mode(dl, form, content, expected):
    data = dl.read_data_from_file(form(content))
    assert dl.process_data(data) == expected


@pytest.mark.parametrize("content", ["", "null"])
def test_empty_file_or_null_gives_none(dl, form, content):
    assert dl.read_data_from_file(form(content)) is None


def test_empty_file_is_not_opened(dl, form, monkeypatch):
    path = form("")
    monkeypatch.setitem(vars(dl), "open", lambda *a: pytest.fail("opened"))
    assert dl.read_data_from_file(path) is None


@pytest.mark.parametrize("content", ["\n", "   ", "{\"a\": ", "not json"])
def test_invalid_content_raises_the_parser_error_and_closes_the_file(dl, form, monkeypatch, content):
    opened = []

    def tracking_open(*args):
        f = open(*args)
        opened.append(f)
        return f

    monkeypatch.setitem(vars(dl), "open", tracking_open)
    with pytest.raises(json.JSONDecodeError):
        dl.read_data_from_file(form(content))
    assert len(opened) == 1 and opened[0].closed


@pytest.mark.parametrize("content", ["", "{}"])
def test_a_tuple_is_one_argument_of_the_size_query_and_the_parser(dl, form, monkeypatch, content):
    """A tuple is passed on as it is, never unpacked into several arguments."""
    path = form(content)
    with pytest.raises(TypeError, match="tuple"):
        dl.read_data_from_file((path,))
    file = open(path)
    monkeypatch.setitem(vars(dl), "open", lambda *args: (file,))
    if content:
        # The parser fails on the tuple; closing it fails too, and that error wins.
        with pytest.raises(AttributeError, match="no attribute 'close'") as raised:
            dl.read_data_from_file(path)
        assert "no attribute 'read'" in str(raised.value.__context__)
    file.close()


def test_missing_file_fails_at_the_size_query(dl, tmp_path):
    path = tmp_path / "absent.txt"
    with pytest.raises(FileNotFoundError):
        dl.read_data_from_file(str(path))
    assert not path.exists()


@pytest.mark.parametrize("data, error", [([1, 2], AttributeError), (None, AttributeError), ("text", AttributeError)])
def test_process_data_needs_a_mapping(dl, data, error):
    with pytest.raises(error):
        dl.process_data(data)


def test_settings_use_the_namespace_modules(dl, form, monkeypatch):
    import types

    fake_json = types.SimpleNamespace(load=lambda f: {"Drifting_Lanterns_option": "from fake"})
    monkeypatch.setattr(dl, "json", fake_json)
    assert dl.process_data(dl.read_data_from_file(form("{}"))) == ("from fake", None)
