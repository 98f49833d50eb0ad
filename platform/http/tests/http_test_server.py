#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the client's Wine tests, running while one command runs.

    http_test_server.py COMMAND [ARGS...]

It serves a port of its own choosing and runs COMMAND with these in its environment:
  VS_HTTP_PORT          the server; the reply depends on the path (below)
  VS_HTTP_REFUSED_PORT  a port where nothing listens (connections are refused)
  VS_HTTP_STALL_PORT    a port whose listen queue is full, so a connect never completes
It exits with COMMAND's exit code; its threads end with it.

Paths of VS_HTTP_PORT (the query is ignored). Unless said otherwise the reply body is the
request head exactly as received (request line, headers and the empty line), so the test
sees what the client sent:
  /length    200 with Content-Length
  /chunked   200 in chunks of 1, 7 and 300 bytes and the rest, with an extension and a trailer
  /close     200 without length, the body ends when the server closes
  /empty     200 with Content-Length 0
  /large     200 with a 200000-byte body of the bytes 0, 1, ... 250, 0, 1, ...
  /interim   "100 Continue" first, then 200 with Content-Length
  /error     404 Not Found, with a short body
  /cut       200 with Content-Length 100 and 10 bytes, then the close
  /garbage   a reply that is not HTTP
  /silent    no reply: holds the connection until the client closes it (at most 60 s)
  /endless-trailers  200 in chunks, the last chunk followed by trailer lines without end
  /endless-interim   "102 Processing" interim replies without end
             (both keep sending, a line or a reply every 50 ms or so, each in small pieces, so
             that the client's bounds on their count are not reached within a few seconds;
             they stop when the client closes, at most after 60 s)
Each request head is also printed to stderr.
"""
import os
import socket
import subprocess
import sys
import threading
import time


def keep_sending(conn, first, unit):
    """Sends first, then unit again and again in pieces, until the peer closes or 60 s pass."""
    conn.sendall(first)
    end = time.monotonic() + 60
    while time.monotonic() < end:
        for i in range(0, len(unit), 10):
            conn.sendall(unit[i:i + 10])
            time.sleep(0.01)


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > 65536:
            return None
    return data[: data.index(b"\r\n\r\n") + 4]


def reply(conn, head):
    path = head.split(b" ")[1].split(b"?")[0].decode("latin-1") if head.count(b" ") >= 2 else ""
    sys.stderr.write("http_test_server: %r\n" % head)
    ok = b"HTTP/1.1 200 OK\r\nServer: vs-test\r\n"
    if path == "/length":
        conn.sendall(ok + b"Content-Length: %d\r\n\r\n" % len(head) + head)
    elif path == "/chunked":
        rest = head
        body = b""
        for i, size in enumerate((1, 7, 300)):
            part, rest = rest[:size], rest[size:]
            body += b"%x%s\r\n%s\r\n" % (len(part), b";ext=1" if i == 1 else b"", part)
        if rest:
            body += b"%X\r\n%s\r\n" % (len(rest), rest)
        body += b"0\r\nX-Trailer: done\r\n\r\n"
        conn.sendall(ok + b"Transfer-Encoding: chunked\r\n\r\n")
        conn.sendall(body)
    elif path == "/close":
        conn.sendall(ok + b"Connection: close\r\n\r\n" + head)
    elif path == "/empty":
        conn.sendall(ok + b"Content-Length: 0\r\n\r\n")
    elif path == "/large":
        body = bytes(i % 251 for i in range(200000))
        conn.sendall(ok + b"Content-Length: %d\r\n\r\n" % len(body) + body)
    elif path == "/interim":
        conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        conn.sendall(ok + b"Content-Length: %d\r\n\r\n" % len(head) + head)
    elif path == "/error":
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot here.")
    elif path == "/cut":
        conn.sendall(ok + b"Content-Length: 100\r\n\r\n0123456789")
    elif path == "/garbage":
        conn.sendall(b"SSH-2.0-OpenSSH_9.0\r\n\r\n")
    elif path == "/endless-trailers":
        keep_sending(conn, ok + b"Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n",
                     b"X-Trailer: " + b"t" * 37 + b"\r\n")
    elif path == "/endless-interim":
        keep_sending(conn, b"", b"HTTP/1.1 102 Processing\r\nX-Pad: " + b"p" * 16 + b"\r\n\r\n")
    elif path == "/silent":
        conn.settimeout(60)
        while conn.recv(4096):
            pass
    else:
        conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")


def serve_one(conn):
    try:
        with conn:
            conn.settimeout(30)
            head = read_head(conn)
            if head is not None:
                reply(conn, head)
    except OSError:
        pass   # the client may close first (a cut body, a time limit)


def serve(listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve_one, args=(conn,), daemon=True).start()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    threading.Thread(target=serve, args=(listener,), daemon=True).start()

    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))
    refused_port = refused.getsockname()[1]
    refused.close()

    # A listener that never accepts, its queue filled by connections of our own: the
    # kernel drops further connection requests, so a connect to it stays pending.
    stall = socket.socket()
    stall.bind(("127.0.0.1", 0))
    stall.listen(0)
    fillers = []
    for _ in range(4):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(stall.getsockname())
        fillers.append(s)

    env = dict(os.environ)
    env["VS_HTTP_PORT"] = str(listener.getsockname()[1])
    env["VS_HTTP_REFUSED_PORT"] = str(refused_port)
    env["VS_HTTP_STALL_PORT"] = str(stall.getsockname()[1])
    sys.exit(subprocess.call(sys.argv[1:], env=env))


if __name__ == "__main__":
    main()
