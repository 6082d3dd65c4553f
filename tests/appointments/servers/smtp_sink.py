#!/usr/bin/python3
"""A mail server for the reminder tests (aiosmtpd), on 127.0.0.1 only.

    smtp_sink.py FOLDER [CERT KEY]

Every message received is read back with Python's own e-mail parser and written to
FOLDER/N.json: sender, recipients, the decoded subject, the text part and each attachment
(file name, content type, decoded content). With CERT and KEY the server offers STARTTLS
and accepts a login only after it (any name, the password "mailsecret"). The chosen port
is printed on the first line of standard output; the server ends when its standard input
closes or it is killed.
"""
import email
import email.policy
import json
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
count = 0
lock = threading.Lock()


class Sink:
    async def handle_DATA(self, server, session, envelope):
        global count
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        text = msg.get_body(preferencelist=("plain",))
        out = {
            "from": envelope.mail_from,
            "to": list(envelope.rcpt_tos),
            "subject": str(msg["subject"]),
            "text": text.get_content() if text else "",
            "login": getattr(session, "login_name", None),
            "attachments": [
                {"filename": part.get_filename(), "type": part.get_content_type(),
                 "content": part.get_content() if part.get_content_maintype() == "text"
                 else part.get_payload(decode=True).decode("utf-8")}
                for part in msg.iter_attachments()
            ],
        }
        with lock:
            count += 1
            path = os.path.join(folder, "%d.json" % count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(out, f, ensure_ascii=False)
        os.rename(path + ".tmp", path)
        return "250 Message accepted"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = getattr(auth_data, "password", b"") == b"mailsecret"
    if ok:
        session.login_name = auth_data.login.decode()
    return AuthResult(success=ok)


probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
options = {}
if len(sys.argv) > 3:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    options = {"tls_context": context, "require_starttls": True, "authenticator": authenticate,
               "auth_require_tls": True}
controller = Controller(Sink(), hostname="127.0.0.1", port=port, **options)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
