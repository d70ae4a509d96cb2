#!/usr/bin/python3
"""SMTP sink for the mail tests: writes each message and its envelope to a folder and notes
every AUTH attempt (the user name only). Prints READY when it listens; ends when stdin closes."""
import argparse, json, os, ssl, sys, threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

ap = argparse.ArgumentParser()
ap.add_argument("--port", type=int, required=True)
ap.add_argument("--out", required=True)
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--mode", choices=["plain", "starttls", "implicit"], default="starttls")
ap.add_argument("--user", default="")
ap.add_argument("--password", default="")
args = ap.parse_args()
count = [0]


def note(line):
    with open(os.path.join(args.out, "events.log"), "a") as f:
        f.write(line + "\n")


class Sink:
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        base = os.path.join(args.out, "msg%d" % count[0])
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "tls": session.ssl is not None or args.mode == "implicit"}, f)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, data):
    login = getattr(data, "login", b"") or b""
    password = getattr(data, "password", b"") or b""
    note("AUTH %s %s tls=%s" % (mechanism, login.decode(), session.ssl is not None))
    ok = login.decode() == args.user and password.decode() == args.password
    return AuthResult(success=ok)


ctx = None
if args.cert:
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
kw = dict(hostname="127.0.0.1", port=args.port, authenticator=authenticate,
          auth_require_tls=True, auth_exclude_mechanism=[])
if args.mode == "implicit":
    kw["ssl_context"] = ctx
elif args.mode == "starttls":
    kw["tls_context"] = ctx
    kw["require_starttls"] = True
controller = Controller(Sink(), **kw)
if args.mode == "implicit":
    controller.server_hostname = "localhost"
controller.start()
print("READY", flush=True)
sys.stdin.read()
controller.stop()
