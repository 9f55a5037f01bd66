#!/usr/bin/env python3
"""A hostile update host for measuring the updater by hand (the automated tests have their own
server in httpserver_helper).

    hostile_host.py PORT MODE [FOLDER]

MODE trickle: every answer is a body without a length, one byte every 5 s, for ever.
MODE endless: the program (path /<product id>) is an endless body without a length; other paths
              are served from FOLDER (bb.txt, notes, digest, signature).
Each connection is logged on stdout with the seconds from its request until the client gave up
(or the answer ended) and the body bytes sent.
"""
import os
import select
import socket
import sys
import threading
import time


def serve(conn, mode, folder):
    start = time.monotonic()
    sent = 0
    path = "?"
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = conn.recv(4096)
            if not chunk:
                return
            request += chunk
        path = request.split(b" ")[1].decode("latin-1")
        local = os.path.join(folder, path.lstrip("/")) if folder else ""
        body = open(local, "rb").read() if local and os.path.isfile(local) else None
        if mode == "trickle":
            # No length, one byte every 5 s: never idle for 10 s, never done. The wait between
            # bytes watches the connection, so the moment the client gives up is seen at once.
            conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
            while True:
                conn.sendall(b"v")
                sent += 1
                readable, _, _ = select.select([conn], [], [], 5)
                if readable and not conn.recv(1):
                    break
        elif body is not None:
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                         % len(body) + body)
            sent = len(body)
        elif path.count("/") == 1:  # the program: endless
            conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
            block = b"\x90" * 65536
            while True:
                conn.sendall(block)
                sent += len(block)
        else:
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    except OSError:
        pass
    finally:
        conn.close()
        print("%s: ended after %.1f s, %d body bytes sent" % (path, time.monotonic() - start, sent),
              flush=True)


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    folder = sys.argv[3] if len(sys.argv) > 3 else ""
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, mode, folder), daemon=True).start()


if __name__ == "__main__":
    main()
