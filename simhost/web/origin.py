"""Only pages this server serves may use it. A request is refused unless its Host is the
server's own loopback address and port, and its Origin, when the browser sends one, is that
address too: a site open in the same browser then cannot post the strategy form or start
solves (browsers send Origin with every POST), and a name rebound to 127.0.0.1 by another
site's DNS cannot reach the server either (its Host is that name)."""
from __future__ import annotations

from email.message import Message

LOOPBACK_NAMES = ("127.0.0.1", "localhost")


def own_hosts(port: int) -> set[str]:
    return {f"{name}:{port}" for name in LOOPBACK_NAMES}


def foreign(headers: Message, port: int) -> str | None:
    """Why the request does not come from this server's own pages, or None when it does."""
    hosts = headers.get_all("Host") or []
    if len(hosts) != 1 or hosts[0].strip().lower() not in own_hosts(port):
        return f"this server answers only at 127.0.0.1:{port} or localhost:{port}"
    origins = headers.get_all("Origin") or []
    if len(origins) > 1 or any(o.strip().lower() not in {f"http://{h}" for h in own_hosts(port)}
                               for o in origins):
        return "only the pages of this server may use it"
    return None
