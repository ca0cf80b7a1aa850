#!/usr/bin/python3
"""SMTP server for the tests, on 127.0.0.1 and a free port (aiosmtpd).

    smtpserver.py AUSGABEORDNER BENUTZER KENNWORT [--ohne-auth-pflicht]

Prints "PORT <n>" on stdout once it listens. Every received message is written
to AUSGABEORDNER/<n>.json (envelope, raw message, headers as sent and
decoded, body decoded); every AUTH attempt is appended to AUSGABEORDNER/auth.log
as "ok" or "abgelehnt" (never the password). Recipients in the domain
abgelehnt.example are refused with 550. Ends when stdin closes (the test
ended) or after 180 seconds at most.
"""
import asyncio
import email
import email.policy
import json
import logging
import os
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# Plain AUTH without TLS is what the tests want here.
warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)

ordner, benutzer, kennwort = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
auth_pflicht = "--ohne-auth-pflicht" not in sys.argv


def protokoll(text):
    with open(os.path.join(ordner, "auth.log"), "a") as f:
        f.write(text + "\n")


def pruefen(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == benutzer and auth_data.password == kennwort
    protokoll("ok" if ok else "abgelehnt")
    return AuthResult(success=ok, handled=False)


class Ablage:
    def __init__(self):
        self.n = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A recipient in the domain "abgelehnt.example" is refused, so a test can make sending fail.
        if address.lower().endswith("@abgelehnt.example"):
            return "550 5.1.1 Empfaenger unbekannt"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        roh = envelope.original_content or envelope.content
        nachricht = email.message_from_bytes(roh, policy=email.policy.default)
        kopf_roh = roh.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace")
        daten = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "roh": roh.decode("utf-8", "replace"),
            "kopf_roh": kopf_roh,
            "koepfe": [[k, str(v)] for k, v in nachricht.items()],
            "text": nachricht.get_content(),
            "auth": session.authenticated,
        }
        pfad = os.path.join(ordner, "%d.json" % self.n)
        with open(pfad + ".tmp", "w", encoding="utf-8") as f:
            json.dump(daten, f, ensure_ascii=False)
        os.replace(pfad + ".tmp", pfad)
        return "250 Nachricht angenommen"


async def haupt():
    schleife = asyncio.get_running_loop()
    ablage = Ablage()

    def fabrik():
        return SMTP(ablage, hostname="kontoflux-test", authenticator=pruefen, auth_required=auth_pflicht,
                    auth_require_tls=False, decode_data=False)

    server = await schleife.create_server(fabrik, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    ende = schleife.create_future()
    schleife.add_reader(sys.stdin.fileno(), lambda: ende.done() or (not os.read(sys.stdin.fileno(), 1024)
                                                                   and ende.set_result(None)))
    schleife.call_later(180, lambda: ende.done() or ende.set_result(None))
    await ende
    server.close()


asyncio.run(haupt())
