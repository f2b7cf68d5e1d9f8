"""SMTP server of the mail tests: serves on a listening socket it inherits and writes each
message it takes, as "key=value" lines with the body last, to OUT/mail.N."""
import argparse
import asyncio
import email
import email.policy
import os
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        lines = [f"mail_from={envelope.mail_from}"]
        lines += [f"rcpt={rcpt}" for rcpt in envelope.rcpt_tos]
        lines.append(f"auth={getattr(session, 'login_seen', '')}")
        tls = session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None
        lines.append(f"tls={'yes' if tls else 'no'}")
        lines += [f"header={name}" for name in message.keys()]
        lines.append(f"subject={message['Subject']}")
        lines.append(f"from={message['From']}")
        lines.append(f"to={message['To']}")
        lines.append("body=" + message.get_content())
        self.count += 1
        path = os.path.join(self.out, f"mail.{self.count}")
        with open(path + ".part", "w") as f:
            f.write("\n".join(lines))
        os.rename(path + ".part", path)
        return "250 OK"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, data):
        if not isinstance(data, LoginPassword):
            return AuthResult(success=False, handled=False)
        session.login_seen = f"{data.login.decode()}:{data.password.decode()}"
        ok = data.login.decode() == user and data.password.decode() == password
        return AuthResult(success=ok, handled=False)
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fd", type=int, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--mode", choices=["plain", "smtps", "starttls"], default="plain")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    options = {}
    if args.user is not None:
        options.update(authenticator=authenticator(args.user, args.password), auth_required=True,
                       auth_require_tls=False)
    if args.mode == "starttls":
        options.update(tls_context=context, require_starttls=True)
    handler = Recorder(args.out)
    loop = asyncio.new_event_loop()
    sock = socket.socket(fileno=args.fd)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, hostname="mail.test", **options), sock=sock,
        ssl=context if args.mode == "smtps" else None))
    loop.run_until_complete(server.serve_forever())


main()
