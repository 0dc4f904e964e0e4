#!/usr/bin/python3
"""A small FTP server for the updater's tests and demo (pyftpdlib 1.5.7).

Run it with Debian's /usr/bin/python3, which has pyftpdlib and OpenSSL:

  ftp_server.py --home DIR [--user NAME] [--password TEXT]
                [--host ADDR] [--port N]
                [--tls CERT KEY] [--throttle BYTES_PER_SEC]
                [--login-log FILE] [--transfer-log FILE] [--command-log FILE]
                [--no-size]                [--ignore-quit] [--withhold-retr-end]
                [--cut-at N [--cut-reply CODE] [--cut-times K]] [PARENT OPTIONS]
  ftp_server.py --silent [--host ADDR] [--port N] [PARENT OPTIONS]
  ftp_server.py --https --home DIR --tls CERT KEY [--user NAME --password TEXT]
                [--request-log FILE] [--cut-at N] [--throttle BYTES_PER_SEC]
                [--no-ranges] [--redirect FROM TO] [--host ADDR] [--port N]
                [PARENT OPTIONS]
  ftp_server.py --proxy http|socks5 [--proxy-user NAME --proxy-password TEXT]
                [--request-log FILE] [--host ADDR] [--port N] [PARENT OPTIONS]
  ftp_server.py --make-cert CERT KEY

  --home DIR          folder served to the account (read only)
  --user NAME         account name (default: Skarvel; HTTPS: none)
  --password TEXT     account password (default: empty)
  --host ADDR         address to listen on (default: 127.0.0.1)
  --port N            port to listen on; 0 (the default) picks a free one
  --tls CERT KEY      explicit FTPS (AUTH TLS) with this certificate and key,
                      for the control and data connections; plain FTP stays
                      allowed, so clients choose
  --throttle N        send file data at no more than N bytes per second
                      (plain FTP only)
  --login-log FILE    append one line per successful login:
                      "<user> tls|plain <time>" (whether the control
                      connection was encrypted)
  --transfer-log FILE append one line per file sent (whole or not):
                      "<path> <restart offset> <bytes sent> complete|cut",
                      the path as the client named it
  --command-log FILE  append one line per command received: "<name> <argument>"
                      (no argument for PASS)
  --no-size           do without the SIZE command, so clients learn no file
                      size before the data
  --ignore-quit       never answer QUIT, and keep the connection open
  --withhold-retr-end after sending a file, never send its closing reply
                      (226), as a server whose control connection died would
  --cut-at N          FTP and HTTPS: the first time a file's data would pass
                      byte offset N, send it up to N and close the data
                      connection (HTTPS: the socket, under TLS, without its
                      close); once per file, so that a client can resume
  --cut-reply CODE    FTP: after the cut, reply 226 (as if the file were
                      whole; the default) or 426 (transfer aborted)
  --cut-times K       FTP: cut the first K fetches of each file (default 1),
                      each N bytes after where it began (REST)
  --silent            accept connections and never reply (no FTP at all)
  --https             serve the home folder over HTTPS instead of FTP
                      (web_server.py: GET, HEAD, ranges, Basic
                      authentication when --user is given; --user empty
                      by default then)
  --proxy KIND        be a proxy instead (proxy_server.py): "http", which
                      only tunnels (CONNECT), or "socks5"
  --proxy-user NAME, --proxy-password TEXT
                      the proxy's login (HTTP: Basic, else 407; SOCKS5:
                      user/password)
  --request-log FILE  proxy: append "open <kind> <host>:<port> <status>"
                      and "close <host>:<port> <up> <down>" per tunnel;
                      HTTPS: append "<method> <path> <status> <body bytes>"
                      (and " cut") for every request
  --no-ranges         HTTPS: ignore Range, as a server without ranges does
  --redirect FROM TO  HTTPS: answer a path starting with FROM with a 302 to
                      TO and the rest of the path (TO a path of this
                      server, or a whole URL; "{port}" in it stands for
                      the server's port)
  --make-cert CERT KEY
                      write a self-signed certificate for 127.0.0.1 and
                      localhost, and its key, then exit; each file appears
                      whole, the key first

Options for a parent that cannot hand the server its pipes nor wait for it
(a Windows test under wine, which starts it as a Unix program):

  --port-file FILE    once listening, write "<port> <pid>" and a newline to
                      FILE (it appears whole) instead of standard output
  --output FILE       append standard output and standard error to FILE
                      (and close every other inherited descriptor)
  --watch-pid PID     end once the process PID has gone

Once it listens, the server prints the port number and a newline on standard
output and flushes it (or writes the port file); then it serves until it is
killed (SIGTERM or SIGINT).
"""

import argparse
import logging
import os
import socket
import sys
import threading
import time


def make_certificate(cert_path, key_path):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(int.from_bytes(os.urandom(8), "big"))
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(10 * 365 * 24 * 3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
        crypto.X509Extension(b"subjectAltName", False,
                             b"IP:127.0.0.1, DNS:localhost"),
        crypto.X509Extension(b"subjectKeyIdentifier", False, b"hash",
                             subject=cert),
    ])
    cert.sign(key, "sha256")
    # The key first and the certificate last, each whole: a parent that
    # cannot wait for this process waits for the certificate instead.
    write_whole(key_path, crypto.dump_privatekey(crypto.FILETYPE_PEM, key), 0o600)
    write_whole(cert_path, crypto.dump_certificate(crypto.FILETYPE_PEM, cert), 0o644)


def write_whole(path, data, mode):
    """Writes the file under a temporary name, then renames it into place."""
    temporary = path + ".tmp"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)
    with os.fdopen(fd, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


# Where announce() writes the port; standard output unless --port-file.
port_file = None


def announce(port):
    if port_file:
        write_whole(port_file, ("%d %d\n" % (port, os.getpid())).encode(), 0o644)
        return
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()


def redirect_output(path):
    """Sends standard output and error to the file, standard input from
    /dev/null, and closes whatever else was inherited, so that no stream of
    the parent's is held (wine hands a Unix program some of its own)."""
    os.closerange(3, os.sysconf("SC_OPEN_MAX"))
    log = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    os.dup2(log, 1)
    os.dup2(log, 2)
    os.close(log)
    quiet = os.open(os.devnull, os.O_RDONLY)
    os.dup2(quiet, 0)
    os.close(quiet)


def end_with(pid):
    """Ends this process once the process `pid` has gone, so that a parent
    that dies without stopping the server leaves none behind."""
    def watch():
        while True:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                os._exit(0)
            except PermissionError:
                pass
            time.sleep(0.5)

    threading.Thread(target=watch, daemon=True).start()


def serve_silently(host, port):
    """Accepts connections and holds them open without a word."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, port))
    listener.listen(16)
    announce(listener.getsockname()[1])
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def patch_tls_handshake_readability(handlers):
    """pyftpdlib 1.5.7 lets a data connection drop out of the read set while
    its TLS handshake is still under way (its DTP handler is not readable
    when it sends), so a client's handshake bytes are never read and the
    transfer stalls. The connection must stay readable while it accepts."""
    connection = handlers.SSLConnection
    original = connection.readable

    def readable(self):
        return self._ssl_accepting or original(self)

    connection.readable = readable


class CutFile(object):
    """A file whose data ends `length` bytes after where the fetch began
    (226), or fails there (426)."""

    def __init__(self, real, length, fail):
        self._real = real
        self._length = length
        self._cut = None
        self._fail = fail
        self.name = real.name

    def read(self, size=-1):
        position = self._real.tell()
        if self._cut is None:
            # The first read comes after the seek of a REST.
            self._cut = position + self._length
        if position >= self._cut:
            if self._fail:
                raise RuntimeError("cut by the test server")
            return b""
        if size is None or size < 0 or position + size > self._cut:
            size = self._cut - position
        return self._real.read(size)

    def __getattr__(self, name):
        return getattr(self._real, name)


def cut_files(handlers, cut, reply, times):
    """Cuts each file's data `cut` bytes after where the fetch began, the
    first `times` times it is fetched."""
    done = {}
    plain_retr = handlers.FTPHandler.ftp_RETR

    def ftp_RETR(self, file):
        plain_open = self.fs.open

        def open_cut(path, mode):
            real = plain_open(path, mode)
            if done.get(path, 0) >= times or os.path.getsize(path) <= cut:
                return real
            done[path] = done.get(path, 0) + 1
            return CutFile(real, cut, reply == 426)

        self.fs.open = open_cut
        try:
            return plain_retr(self, file)
        finally:
            self.fs.open = plain_open

    handlers.FTPHandler.ftp_RETR = ftp_RETR


def log_transfers(handler_class, path):
    """Writes down every RETR: where it began (REST) and what it sent."""
    plain_retr = handler_class.ftp_RETR

    def ftp_RETR(self, file):
        self._logged_rest = self._restart_position
        self._logged_name = self.fs.fs2ftp(file)
        return plain_retr(self, file)

    def log_transfer(self, cmd, filename, receive, completed, elapsed, bytes):
        if cmd != "RETR":
            return
        with open(path, "a") as log:
            log.write("%s %d %d %s\n" % (getattr(self, "_logged_name", filename),
                                         getattr(self, "_logged_rest", 0), bytes,
                                         "complete" if completed else "cut"))

    handler_class.ftp_RETR = ftp_RETR
    handler_class.log_transfer = log_transfer


def log_commands(handler_class, path):
    """Writes down every command the client sends: its name and, but for
    PASS, its argument."""
    plain_pre_process = handler_class.pre_process_command

    def pre_process_command(self, line, cmd, arg):
        with open(path, "a") as log:
            log.write("%s %s\n" % (cmd, "" if cmd == "PASS" else arg))
        return plain_pre_process(self, line, cmd, arg)

    handler_class.pre_process_command = pre_process_command


def serve_ftp(args):
    from pyftpdlib import handlers
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user if args.user is not None else "Skarvel", args.password, os.path.abspath(args.home),
                        perm="elr")

    if args.tls:
        patch_tls_handshake_readability(handlers)

        class Handler(handlers.TLS_FTPHandler):
            pass

        Handler.certfile = args.tls[0]
        Handler.keyfile = args.tls[1]
    else:
        class Handler(handlers.FTPHandler):
            pass

    if args.throttle:
        if args.tls:
            sys.exit("ftp_server.py: --throttle works with plain FTP only")

        class ThrottledData(handlers.ThrottledDTPHandler):
            pass

        ThrottledData.write_limit = args.throttle
        Handler.dtp_handler = ThrottledData

    if args.cut_at is not None:
        cut_files(handlers, args.cut_at, args.cut_reply, args.cut_times)
        # sendfile() would send the real file past the cut.
        Handler.use_sendfile = False

    if args.no_size:
        Handler.proto_cmds = {name: facts for name, facts in Handler.proto_cmds.items()
                              if name != "SIZE"}

    if args.ignore_quit:
        def ftp_QUIT(self, line):
            pass

        Handler.ftp_QUIT = ftp_QUIT

    if args.withhold_retr_end:
        plain_retr = Handler.ftp_RETR
        plain_respond = Handler.respond

        def ftp_RETR(self, file):
            self._withhold_end = True
            return plain_retr(self, file)

        def respond(self, resp, *more, **named):
            if resp.startswith("226") and getattr(self, "_withhold_end", False):
                self._withhold_end = False
                return
            return plain_respond(self, resp, *more, **named)

        Handler.ftp_RETR = ftp_RETR
        Handler.respond = respond

    if args.transfer_log:
        log_transfers(Handler, args.transfer_log)
    if args.command_log:
        log_commands(Handler, args.command_log)

    login_log = args.login_log

    def on_login(self, username):
        if login_log:
            secure = getattr(self, "_ssl_established", False)
            with open(login_log, "a") as log:
                log.write("%s %s %f\n" % (username, "tls" if secure else "plain",
                                           time.time()))

    Handler.on_login = on_login
    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1
    Handler.banner = "updater test server ready."

    server = FTPServer((args.host, args.port), Handler)
    announce(server.socket.getsockname()[1])
    server.serve_forever(handle_exit=True)


def main():
    parser = argparse.ArgumentParser(
        description="FTP server for the updater's tests and demo")
    parser.add_argument("--home")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--login-log")
    parser.add_argument("--transfer-log")
    parser.add_argument("--command-log")
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--ignore-quit", action="store_true")
    parser.add_argument("--withhold-retr-end", action="store_true")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--cut-at", type=int)
    parser.add_argument("--cut-reply", type=int, choices=(226, 426), default=226)
    parser.add_argument("--cut-times", type=int, default=1)
    parser.add_argument("--https", action="store_true")
    parser.add_argument("--proxy", choices=("http", "socks5"))
    parser.add_argument("--proxy-user")
    parser.add_argument("--proxy-password")
    parser.add_argument("--request-log")
    parser.add_argument("--no-ranges", action="store_true")
    parser.add_argument("--redirect", nargs=2, metavar=("FROM", "TO"))
    parser.add_argument("--make-cert", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--port-file")
    parser.add_argument("--output")
    parser.add_argument("--watch-pid", type=int)
    args = parser.parse_args()

    global port_file
    port_file = args.port_file
    if args.output:
        redirect_output(args.output)
    if args.watch_pid:
        end_with(args.watch_pid)

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    if args.make_cert:
        make_certificate(*args.make_cert)
    elif args.silent:
        serve_silently(args.host, args.port)
    elif args.proxy:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import proxy_server
        proxy_server.serve_proxy(args, announce)
    elif args.https:
        if not (args.home and args.tls):
            parser.error("--https needs --home and --tls")
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import web_server
        web_server.serve_https(args, announce)
    elif args.home:
        serve_ftp(args)
    else:
        parser.error("--home, --silent or --make-cert is required")


if __name__ == "__main__":
    main()
