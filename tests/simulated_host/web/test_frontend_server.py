"""The front end's server: what it saves from a posted form, and what it refuses."""
import http.client
import json
import threading
import urllib.error
import urllib.parse
import urllib.request

import pytest

from simhost.web import frontend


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
    ("/submit", b"a=" + b"x" * (frontend.FORM_LIMIT - 1), "application/x-www-form-urlencoded", 413),
    ("/submit", b"[" * 20000, "application/json", 400),
    ("/submit", b'{"a": ' * 50 + b"1" + b"}" * 50, "application/json", 400),
    ("/submit", b'{"a": "\\ud800"}', "application/json", 400),
    ("/submit", b'{"\\udfff": "b"}', "application/json", 400),
    ("/submit", b'{"a": ["\\ud800"]}', "application/json", 400),
])
def test_other_posts_are_refused_and_save_nothing(server, path, body, content_type, status):
    url, form = server
    assert post(url + path, body, content_type)[0] == status
    assert not form.exists()


@pytest.mark.parametrize("size, status", [(frontend.FORM_LIMIT, 200), (frontend.FORM_LIMIT + 1, 413)])
def test_the_form_body_limit_holds_at_its_exact_edge(server, size, status):
    url, form = server
    posted = b"a=" + b"x" * (size - 2)
    assert len(posted) == size
    assert post(url + "/submit", posted)[0] == status
    assert form.exists() == (status == 200)


def test_the_page_is_served_and_nothing_outside_it(server):
    url, _ = server
    with urllib.request.urlopen(url + "/index.html", timeout=10) as response:
        assert response.read() == b"<p>page</p>"
    for path in ("/../appdata/Marrowfield_Roulette/form_data.txt", "/index.html%00", "/odds/%00"):
        with pytest.raises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(url + path, timeout=10)
        assert refused.value.code == 404


@pytest.mark.parametrize("path, kind", [("/index.html", "text/html; charset=utf-8"),
                                        ("/odds/", "text/html; charset=utf-8"),
                                        ("/odds/odds.js", "text/javascript; charset=utf-8"),
                                        ("/odds/odds.css", "text/css; charset=utf-8"),
                                        ("/missing.html", None)])
def test_every_answer_forbids_framing_and_type_guessing_and_names_no_python(server, path, kind):
    url, _ = server
    try:
        response = urllib.request.urlopen(url + path, timeout=10)
    except urllib.error.HTTPError as e:
        response = e
    headers = response.headers
    assert headers["X-Frame-Options"] == "DENY"
    assert "frame-ancestors 'none'" in headers["Content-Security-Policy"]
    assert headers["X-Content-Type-Options"] == "nosniff"
    assert headers["Server"] == "simhost"
    if kind is not None:
        assert headers["Content-Type"] == kind
    response.close()


def request(url, method, path, headers, body=b""):
    """A raw request whose Host and Origin headers are exactly the given ones."""
    parts = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for name, value in headers:
        connection.putheader(name, value)
    connection.putheader("Content-Length", str(len(body)))
    connection.endheaders(body)
    response = connection.getresponse()
    status = response.status
    response.read()
    connection.close()
    return status


FORM = b"option_menu_strategy=Drifting+Lanterns&Drifting_Lanterns_option=DL+FTW"


def own_host(url):
    return urllib.parse.urlsplit(url).netloc


@pytest.mark.parametrize("method, path", [("POST", "/submit"), ("GET", "/index.html")])
@pytest.mark.parametrize("headers", [
    lambda own: [("Host", own), ("Origin", "http://evil.example")],
    lambda own: [("Host", own), ("Origin", "null")],
    lambda own: [("Host", own), ("Origin", "https://" + own)],
    lambda own: [("Host", own), ("Origin", "http://" + own), ("Origin", "http://evil.example")],
    lambda own: [("Host", "evil.example")],  # a name rebound to 127.0.0.1
    lambda own: [("Host", "127.0.0.1:1")],
    lambda own: [],
    # Names that begin with the server's own: only the whole name and port may pass.
    lambda own: [("Host", own), ("Origin", f"http://{own}.evil.example")],
    lambda own: [("Host", own), ("Origin", "http://" + own.replace("127.0.0.1", "localhost") + "9")],
    lambda own: [("Host", own + "9")],
    lambda own: [("Host", own + ".evil.example")],
], ids=["foreign origin", "null origin", "other scheme", "two origins", "foreign host",
        "other port", "no host", "origin prefixed", "origin port prefixed", "host port prefixed",
        "host prefixed"])
def test_requests_from_other_sites_are_refused(server, method, path, headers):
    url, form = server
    assert request(url, method, path, headers(own_host(url)), FORM if method == "POST" else b"") == 403
    assert not form.exists()


@pytest.mark.parametrize("headers", [
    lambda own: [("Host", own), ("Origin", "http://" + own)],
    lambda own: [("Host", own.replace("127.0.0.1", "localhost")),
                 ("Origin", "http://" + own.replace("127.0.0.1", "localhost"))],
    lambda own: [("Host", own)],  # a client that sends no Origin
], ids=["own origin", "localhost", "no origin"])
def test_the_servers_own_pages_may_post_the_form(server, headers):
    url, form = server
    assert request(url, "POST", "/submit", headers(own_host(url)) +
                   [("Content-Type", "application/x-www-form-urlencoded")], FORM) == 200
    assert json.loads(form.read_text())["Drifting_Lanterns_option"] == "DL FTW"


@pytest.mark.parametrize("page", ["<body><header><h1>Bot</h1></header></body>", "<body><p>no header</p></body>"])
def test_the_served_copy_links_to_the_odds_page_once(tmp_path, page):
    page_file = tmp_path / "index.html"
    page_file.write_text(page)
    frontend.link_odds_page(page_file)
    frontend.link_odds_page(page_file)
    linked = page_file.read_text()
    assert linked.count('href="/odds/"') == 1
    assert linked.index('href="/odds/"') < linked.index("</header>" if "<header>" in page else "</body>")
