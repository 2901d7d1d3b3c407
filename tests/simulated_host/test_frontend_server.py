"""The front end's server: what it saves from a posted form, and what it refuses."""
import json
import threading
import urllib.error
import urllib.request

import pytest

from simhost import frontend


@pytest.fixture
def server(tmp_path):
    (tmp_path / "site").mkdir()
    (tmp_path / "site" / "index.html").write_text("<p>page</p>")
    form = tmp_path / "appdata" / "Marrowfield_Roulette" / "form_data.txt"
    made = frontend.make_server(tmp_path / "site", form, 0)
    made.RequestHandlerClass.log_message = lambda *a: None
    thread = threading.Thread(target=made.serve_forever, args=(0.05,), daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{made.server_address[1]}", form
    made.shutdown()
    made.server_close()
    thread.join()


def post(url, body, content_type="application/x-www-form-urlencoded", headers=None):
    request = urllib.request.Request(url, data=body, method="POST",
                                     headers={"Content-Type": content_type, **(headers or {})})
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            return response.status, response.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, ""


@pytest.mark.parametrize("body, content_type, saved", [
    (b"option_menu_strategy=Drifting+Lanterns&Drifting_Lanterns_option=DL+NO+FTW&option_menu_mode=&x=1&x=2",
     "application/x-www-form-urlencoded",
     {"option_menu_strategy": "Drifting Lanterns", "Drifting_Lanterns_option": "DL NO FTW",
      "option_menu_mode": "", "x": ["1", "2"]}),
    (json.dumps({"Drifting_Lanterns_option": "DL FTW", "n": 3}).encode(), "application/json",
     {"Drifting_Lanterns_option": "DL FTW", "n": 3}),
])
def test_a_posted_form_is_saved_as_one_json_object(server, body, content_type, saved):
    url, form = server
    status, page = post(url + "/submit", body, content_type)
    assert status == 200 and "Strategy form saved" in page
    assert json.loads(form.read_text()) == saved
    assert [p.name for p in form.parent.iterdir()] == ["form_data.txt"]  # no temporary left


@pytest.mark.parametrize("path, body, content_type, status", [
    ("/elsewhere", b"a=1", "application/x-www-form-urlencoded", 404),
    ("/submit", b"[1, 2]", "application/json", 400),
    ("/submit", b"{", "application/json", 400),
    ("/submit", b"\xff\xfe", "application/x-www-form-urlencoded", 400),
    ("/submit", b"a=" + b"x" * (frontend.FORM_LIMIT + 1), "application/x-www-form-urlencoded", 413),
])
def test_other_posts_are_refused_and_save_nothing(server, path, body, content_type, status):
    url, form = server
    assert post(url + path, body, content_type)[0] == status
    assert not form.exists()


def test_the_page_is_served_and_nothing_outside_it(server):
    url, _ = server
    with urllib.request.urlopen(url + "/index.html", timeout=10) as response:
        assert response.read() == b"<p>page</p>"
    with pytest.raises(urllib.error.HTTPError):
        urllib.request.urlopen(url + "/../appdata/Marrowfield_Roulette/form_data.txt", timeout=10)
