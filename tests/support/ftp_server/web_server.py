"""A small HTTPS file server for the updater's tests, demo and benchmarks.

Started through ftp_server.py --https (so that one script, and one way of
starting it, serves every test fixture). It serves the files of a folder
read-only, the way any static web server does:

  - GET and HEAD, with Content-Length, Last-Modified, a strong ETag and
    Accept-Ranges: bytes;
  - Range: bytes=N- (206 with Content-Range), honoured only while If-Range,
    when sent, names the file's current ETag or Last-Modified (else 200 and
    the whole file);
  - HTTP/1.1 keep-alive; Basic authentication when a user is given (401
    with WWW-Authenticate otherwise); 404 for what is not a file.

Options for the tests (ftp_server.py --help lists them): a log of every
request (with " cut" after a body the server cut, " gone" after one whose
client went away), a cut of each file's body at a byte offset (the connection closed
without a TLS close, once per file), a bandwidth limit, and a redirect.
"""

import base64
import email.utils
import hashlib
import http.server
import os
import socket
import ssl
import threading
import time
import urllib.parse


def make_handler(args, announce):
    home = os.path.abspath(args.home)
    expected = None
    if args.user:
        expected = "Basic " + base64.b64encode(
            ("%s:%s" % (args.user, args.password)).encode("utf-8")).decode("ascii")
    cut_done = set()
    lock = threading.Lock()
    log_path = args.request_log

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "updater-test-web"
        sys_version = ""

        def log_message(self, *unused):
            pass

        def note(self, status, sent, extra=""):
            if not log_path:
                return
            with lock, open(log_path, "a") as log:
                log.write("%s %s %d %d%s\n" % (self.command, self.path, status, sent, extra))

        def refuse(self, status, headers=()):
            body = ("%d\n" % status).encode()
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)
            self.note(status, 0)

        def do_HEAD(self):
            self.serve()

        def do_GET(self):
            self.serve()

        def serve(self):
            if expected and self.headers.get("Authorization") != expected:
                self.refuse(401, [("WWW-Authenticate", 'Basic realm="updates"')])
                return
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            if args.redirect and path.startswith(args.redirect[0]):
                target = args.redirect[1].replace("{port}", str(self.server.server_address[1]))
                self.refuse(302, [("Location", target + urllib.parse.quote(path[len(args.redirect[0]):]))])
                return
            local = os.path.normpath(os.path.join(home, path.lstrip("/")))
            if not local.startswith(home + os.sep) or not os.path.isfile(local):
                self.refuse(404)
                return
            facts = os.stat(local)
            size = facts.st_size
            etag = '"%s"' % hashlib.sha1(("%d-%d" % (facts.st_mtime_ns, size)).encode()).hexdigest()[:20]
            modified = email.utils.formatdate(facts.st_mtime, usegmt=True)
            start = 0
            wanted = self.headers.get("Range")
            condition = self.headers.get("If-Range")
            if wanted and not args.no_ranges and (condition is None or condition in (etag, modified)):
                if wanted.startswith("bytes=") and wanted.endswith("-") and wanted[6:-1].isdigit():
                    start = int(wanted[6:-1])
                if start >= size:
                    self.refuse(416, [("Content-Range", "bytes */%d" % size)])
                    return
            self.send_response(206 if start else 200)
            self.send_header("Content-Length", str(size - start))
            if start:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
            self.send_header("Last-Modified", modified)
            self.send_header("ETag", etag)
            if not args.no_ranges:
                self.send_header("Accept-Ranges", "bytes")
            self.end_headers()
            if self.command == "HEAD":
                self.note(200, 0)
                return
            self.send_body(local, path, start, size)

        def send_body(self, local, path, start, size):
            cut = None
            if args.cut_at is not None and start < args.cut_at < size:
                with lock:
                    if path not in cut_done:
                        cut_done.add(path)
                        cut = args.cut_at
            sent = 0
            position = start
            began = time.monotonic()
            with open(local, "rb") as data:
                data.seek(start)
                while position < size:
                    piece = min(64 * 1024, size - position)
                    if cut is not None:
                        piece = min(piece, cut - position)
                    chunk = data.read(piece)
                    if not chunk:
                        break
                    try:
                        self.wfile.write(chunk)
                    except OSError:
                        # The client went away in the middle.
                        self.note(206 if start else 200, sent, " gone")
                        self.close_connection = True
                        return
                    sent += len(chunk)
                    position += len(chunk)
                    if args.throttle:
                        ahead = sent / args.throttle - (time.monotonic() - began)
                        if ahead > 0:
                            time.sleep(ahead)
                    if cut is not None and position >= cut:
                        # Cut off in the middle: the socket closed under the
                        # TLS layer, without its close_notify.
                        self.wfile.flush()
                        self.note(206 if start else 200, sent, " cut")
                        raw = socket.socket(fileno=os.dup(self.connection.fileno()))
                        raw.shutdown(socket.SHUT_RDWR)
                        raw.close()
                        self.close_connection = True
                        return
            self.note(206 if start else 200, sent)

    return Handler


def serve_https(args, announce):
    handler = make_handler(args, announce)
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls[0], args.tls[1])
    # Each connection's handshake runs on its own thread, not in accept().
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    announce(server.socket.getsockname()[1])
    server.serve_forever()
