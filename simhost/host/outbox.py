"""E-mail reports as RFC 5322 messages in an outbox folder; nothing goes over a network.

Each report is one `.eml` file with CRLF line ends, as a mail client would hand it to a
server. Addresses are checked before anything is written: a value with a line break, or
without a mailbox, is refused, so no header can be injected through them.
"""
from __future__ import annotations

import email.policy
import email.utils
import os
from email.headerregistry import Address
from email.message import EmailMessage
from pathlib import Path

from ..table import show

POLICY = email.policy.SMTP


def check_address(value: object, what: str) -> str:
    """The address as text, or ValueError when it is not a single plain mailbox."""
    if not isinstance(value, str):
        raise ValueError(f"the {what} address must be a text, not {value!r}")
    if "\r" in value or "\n" in value:
        raise ValueError(f"the {what} address {value!r} holds a line break")
    name, addr = email.utils.parseaddr(value)
    local, at, domain = addr.rpartition("@")
    if not at or not local or not domain or any(c.isspace() for c in addr):
        raise ValueError(f"the {what} address {value!r} is not an e-mail address "
                         f"(one mailbox, such as name@example.org)")
    try:
        Address(display_name=name, addr_spec=addr)
    except (ValueError, IndexError) as e:
        raise ValueError(f"the {what} address {value!r} is not an e-mail address ({e})") from None
    return value


class Outbox:
    def __init__(self, folder: str | Path) -> None:
        self.folder = Path(folder)

    def send_email(self, casino: object, table: object, to_addr: object, outcome: object,
                   currency: object, base_unit: object, initial_balance: object, balance: object,
                   goal: object, total_time: object, strategy: object, *, from_addr: object,
                   details: list[tuple[str, str]] | None = None) -> Path:
        """Writes the report; `details` are the host's own lines about the game, after the
        plug-in's."""
        message = EmailMessage(policy=POLICY)
        message["From"] = check_address(from_addr, "sender")
        message["To"] = check_address(to_addr, "recipient")
        message["Date"] = email.utils.formatdate(localtime=True)
        message["Message-ID"] = email.utils.make_msgid(domain="simhost.localhost")
        message["Subject"] = " ".join(f"{strategy}: {outcome} at {casino}, table {table}".split())
        lines = [
            f"Strategy:         {strategy}",
            f"Outcome:          {outcome}",
            f"Casino:           {casino}",
            f"Table:            {table}",
            f"Currency:         {currency}",
            f"Base unit:        {show(base_unit)}",
            f"Starting balance: {show(initial_balance)}",
            f"Goal:             {show(goal)}",
            f"Final balance:    {show(balance)}",
            f"Duration:         {total_time}",
        ]
        lines += [f"{label + ':':<17} {value}" for label, value in details or ()]
        message.set_content("\n".join(lines) + "\n")
        return self._write(message)

    def _write(self, message: EmailMessage) -> Path:
        self.folder.mkdir(parents=True, exist_ok=True)
        stamp = email.utils.parsedate_to_datetime(str(message["Date"])).strftime("%Y%m%d-%H%M%S")
        data = message.as_bytes(policy=POLICY)
        for n in range(1, 10_000):
            path = self.folder / f"{stamp}-{n:03}.eml"
            try:
                fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_BINARY", 0), 0o644)
            except FileExistsError:
                continue
            with os.fdopen(fd, "wb") as f:
                f.write(data)
            return path
        raise FileExistsError(f"no free file name for a report in {self.folder}")
