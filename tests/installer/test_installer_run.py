"""The installer's run at import, on copies of the sample front end, each in a new process."""
import os
import shutil

from fresh_interpreter import run_python
from installer_support import FRONTEND, expected, platform_text, run_import

NAMESPACE = [
    "os", "sys",
    "add_code_after_line", "add_code_after_two_lines", "add_code_after_three_lines",
    "code1", "code2", "code3", "code4",
    "base_path", "file_path_html", "file_path_js",
]
CROWN_MERIDIAN = '<option value="Crown Meridian">Crown Meridian</option> '


def missing_file_error(path) -> str:
    return f"An error occurred: [Errno 2] No such file or directory: {str(path)!r}"


def test_patches_front_end_beside_the_module(host):
    run = run_import(host)
    assert run.lines == []
    assert (host / "index.html").read_bytes() == expected("patched_index.html")
    assert (host / "scripts.js").read_bytes() == expected("patched_scripts.js")
    assert (host / "style.css").read_bytes() == (FRONTEND / "style.css").read_bytes()
    assert run.namespace == NAMESPACE
    assert run.values["base_path"] == str(host)
    assert run.values["file_path_html"] == str(host / "index.html")
    assert run.values["file_path_js"] == str(host / "scripts.js")
    # Every snippet is in the patched files as it was inserted.
    page, script = (host / "index.html").read_text(), (host / "scripts.js").read_text()
    assert all(run.values[f"code{n}"] in page for n in (1, 2))
    assert all(run.values[f"code{n}"] in script for n in (3, 4))


def test_meipass_selects_the_unpacked_folder(host, tmp_path):
    unpacked = tmp_path / "unpacked"
    shutil.copytree(FRONTEND, unpacked, ignore=shutil.ignore_patterns(".*"))
    run = run_import(host, meipass=unpacked)
    assert run.lines == []
    assert run.values["base_path"] == str(unpacked)
    assert (unpacked / "index.html").read_bytes() == expected("patched_index.html")
    assert (unpacked / "scripts.js").read_bytes() == expected("patched_scripts.js")
    for name in ("index.html", "scripts.js"):
        assert (host / name).read_bytes() == (FRONTEND / name).read_bytes()


def test_a_second_import_changes_nothing(host):
    run = run_import(host, imports=2)
    assert run.lines == []
    assert (host / "index.html").read_bytes() == expected("patched_index.html")
    assert (host / "scripts.js").read_bytes() == expected("patched_scripts.js")


def test_a_later_start_finds_the_snippets_in_place(host):
    run_import(host)
    # Files as the installer leaves them on the host's platform (CR LF line ends).
    for name in ("index.html", "scripts.js"):
        path = host / name
        path.write_bytes(path.read_bytes().replace(os.linesep.encode(), b"\r\n"))
    before = {name: (host / name).read_bytes() for name in ("index.html", "scripts.js")}
    run = run_import(host)
    assert run.lines == []
    assert {name: (host / name).read_bytes() for name in before} == before


def test_missing_script_leaves_the_page_patched(host):
    script = host / "scripts.js"
    script.unlink()
    run = run_import(host)
    assert run.lines == [missing_file_error(script)] * 2
    assert (host / "index.html").read_bytes() == expected("patched_index.html")
    assert not script.exists()

    # Once the script is back, the next start patches it and leaves the page alone.
    shutil.copy2(FRONTEND / "scripts.js", script)
    assert run_import(host).lines == []
    assert (host / "index.html").read_bytes() == expected("patched_index.html")
    assert script.read_bytes() == expected("patched_scripts.js")


def test_missing_page_is_reported_twice(host):
    page = host / "index.html"
    page.unlink()
    run = run_import(host)
    assert run.lines == [missing_file_error(page)] * 2
    assert (host / "scripts.js").read_bytes() == expected("patched_scripts.js")
    assert not page.exists()


def test_only_first_anchor_missing(host):
    page = host / "index.html"
    # Without its trailing space the line no longer holds the anchor.
    page.write_text(page.read_text().replace(CROWN_MERIDIAN, CROWN_MERIDIAN.rstrip()))
    run = run_import(host)
    assert run.lines == [f"Target line '{CROWN_MERIDIAN}' not found in file. Code not added."]
    drifting_lanterns_entry = (
        " " * 44 + '<option value="Drifting Lanterns">Drifting Lanterns</option>\n'
    )
    page_without_entry = (
        expected("patched_index.html").decode()
        .replace(platform_text(drifting_lanterns_entry).decode(), "")
        .replace(CROWN_MERIDIAN, CROWN_MERIDIAN.rstrip())
    )
    assert page.read_bytes() == page_without_entry.encode()
    assert (host / "scripts.js").read_bytes() == expected("patched_scripts.js")



def test_a_failed_run_can_be_retried(host):
    script = """
import sys
sys._MEIPASS = None  # a self-unpacking host that names no folder
try:
    import Add_strategy_Drifting_Lanterns
except TypeError as error:
    print("failed:", error)
assert "Add_strategy_Drifting_Lanterns" not in sys.modules
del sys._MEIPASS
import Add_strategy_Drifting_Lanterns as m
print(m.base_path)
"""
    done = run_python(script, path=[host], cwd=host, timeout=60)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith("failed: ") and lines[1:] == [str(host)]
    assert (host / "index.html").read_bytes() == expected("patched_index.html")
    assert (host / "scripts.js").read_bytes() == expected("patched_scripts.js")
