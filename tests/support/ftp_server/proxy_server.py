"""A small proxy for the updater's tests: an HTTP proxy that only tunnels
(CONNECT), or a SOCKS5 proxy, each with an optional Basic or user/password
login. Started through ftp_server.py --proxy (ftp_server.py --help lists
its options).

Every tunnel is written down in the request log: "open <kind> <host>:<port>
<status>" when it is asked for, "close <host>:<port> <bytes up> <bytes
down>" when it ends, so a test can see that the traffic went through it.
"""

import base64
import select
import socket
import struct
import threading


def relay(client, server, log, target):
    """Carries bytes both ways until either side closes."""
    up = down = 0
    pair = {client: server, server: client}
    try:
        while True:
            ready, _, _ = select.select(list(pair), [], [], 120)
            if not ready:
                break
            done = False
            for side in ready:
                data = side.recv(256 * 1024)
                if not data:
                    done = True
                    break
                pair[side].sendall(data)
                if side is client:
                    up += len(data)
                else:
                    down += len(data)
            if done:
                break
    except OSError:
        pass
    finally:
        for side in (client, server):
            try:
                side.close()
            except OSError:
                pass
        log("close %s %d %d" % (target, up, down))


def read_until(sock, marker, limit=65536):
    data = b""
    while marker not in data:
        piece = sock.recv(4096)
        if not piece:
            raise OSError("closed")
        data += piece
        if len(data) > limit:
            raise OSError("too long")
    return data


def serve_http(client, args, log):
    head = read_until(client, b"\r\n\r\n").decode("latin-1")
    lines = head.split("\r\n")
    method, target, _ = (lines[0].split(" ") + ["", ""])[:3]
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers[name.strip().lower()] = value.strip()
    if method != "CONNECT":
        log("open http %s 405" % target)
        client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
        return None
    if args.proxy_user is not None:
        expected = "Basic " + base64.b64encode(
            ("%s:%s" % (args.proxy_user, args.proxy_password or "")).encode("utf-8")).decode("ascii")
        if headers.get("proxy-authorization") != expected:
            log("open http %s 407" % target)
            client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                           b"Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n\r\n")
            return None
    host, port = target.rsplit(":", 1)
    try:
        server = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
    except OSError:
        log("open http %s 502" % target)
        client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
        return None
    server.settimeout(None)
    log("open http %s 200" % target)
    client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    return server, target


def receive_exactly(sock, size):
    data = b""
    while len(data) < size:
        piece = sock.recv(size - len(data))
        if not piece:
            raise OSError("closed")
        data += piece
    return data


def serve_socks5(client, args, log):
    version, count = receive_exactly(client, 2)
    methods = receive_exactly(client, count)
    wanted = 2 if args.proxy_user is not None else 0
    if version != 5 or wanted not in methods:
        client.sendall(b"\x05\xff")
        log("open socks5 ? refused")
        return None
    client.sendall(bytes([5, wanted]))
    if wanted == 2:
        _, length = receive_exactly(client, 2)
        user = receive_exactly(client, length).decode("utf-8", "replace")
        length = receive_exactly(client, 1)[0]
        password = receive_exactly(client, length).decode("utf-8", "replace")
        if user != args.proxy_user or password != (args.proxy_password or ""):
            client.sendall(b"\x01\x01")
            log("open socks5 ? 407")
            return None
        client.sendall(b"\x01\x00")
    _, command, _, kind = receive_exactly(client, 4)
    if kind == 1:
        host = socket.inet_ntoa(receive_exactly(client, 4))
    elif kind == 3:
        host = receive_exactly(client, receive_exactly(client, 1)[0]).decode("idna")
    else:
        host = socket.inet_ntop(socket.AF_INET6, receive_exactly(client, 16))
    port = struct.unpack(">H", receive_exactly(client, 2))[0]
    target = "%s:%d" % (host, port)
    try:
        if command != 1:
            raise OSError("not CONNECT")
        server = socket.create_connection((host, port), timeout=10)
    except OSError:
        client.sendall(b"\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00")
        log("open socks5 %s refused" % target)
        return None
    server.settimeout(None)
    log("open socks5 %s 200" % target)
    client.sendall(b"\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00")
    return server, target


def serve_proxy(args, announce):
    lock = threading.Lock()

    def log(line):
        if args.request_log:
            with lock, open(args.request_log, "a") as out:
                out.write(line + "\n")

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(64)
    announce(listener.getsockname()[1])
    serve = serve_socks5 if args.proxy == "socks5" else serve_http

    def handle(client):
        try:
            opened = serve(client, args, log)
        except (OSError, ValueError):
            opened = None
        if opened is None:
            client.close()
            return
        relay(client, opened[0], log, opened[1])

    while True:
        client, _ = listener.accept()
        threading.Thread(target=handle, args=(client,), daemon=True).start()
