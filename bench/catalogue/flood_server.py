#!/usr/bin/env python3
"""Answers every request on 127.0.0.1:PORT with an endless JSON reply, sent as fast as the
connection takes it: chunked (default) or, with --until-close, without any framing."""
import socket
import sys
import threading

port = int(sys.argv[1])
until_close = "--until-close" in sys.argv
piece = b"x" * 65536
framed = piece if until_close else b"%x\r\n" % len(piece) + piece + b"\r\n"
head = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
head += b"\r\n{" if until_close else b"Transfer-Encoding: chunked\r\n\r\n1\r\n{\r\n"


def serve(connection):
    try:
        connection.recv(65536)
        connection.sendall(head)
        while True:
            connection.sendall(framed * 16)
    except OSError:
        pass
    finally:
        connection.close()


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(16)
print("ready", flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
