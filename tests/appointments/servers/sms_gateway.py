#!/usr/bin/python3
"""A text-message gateway for the reminder tests, on 127.0.0.1 only.

    sms_gateway.py MODE LOG [DELAY_MS]

MODE ok answers 200, fail answers 500 with a two-line body, hang reads the request and
answers only after 30 s, hangfirst does that to the first request and answers 200 to the others.
Every request is appended to LOG as one JSON line (method, path, query, headers, body)
before it is answered; DELAY_MS delays each answer. The chosen port is printed on the first line of
standard output. The server ends when its standard input closes or it is killed.
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

mode, log = sys.argv[1], sys.argv[2]
delay = int(sys.argv[3]) / 1000.0 if len(sys.argv) > 3 else 0.0
lock = threading.Lock()
seen = [0]


class Gateway(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        parts = urlsplit(self.path)
        entry = {
            "method": self.command,
            "path": parts.path,
            "query": {k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()},
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body,
        }
        with lock:
            seen[0] += 1
            first = seen[0] == 1
            with open(log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        if mode == "hang" or (mode == "hangfirst" and first):
            time.sleep(30)  # long past any timeout the tests set, short enough to end a broken run
            return
        time.sleep(delay)
        if mode in ("ok", "hangfirst"):
            status, text = 200, "OK queued\n"
        else:
            status, text = 500, "Gateway error: no credit left\nsecond line\n"
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = handle_any
    do_POST = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Gateway)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
