#!/usr/bin/python3
"""A POP3 server that offers no STLS and records every line a client sends. Prints READY when it
listens; ends when stdin closes."""
import socket, sys, threading

port, out = int(sys.argv[1]), sys.argv[2]
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", port))
srv.listen(4)


def serve():
    while True:
        try:
            c, _ = srv.accept()
        except OSError:
            return
        f = c.makefile("rb")
        c.sendall(b"+OK ready\r\n")
        for line in f:
            with open(out, "ab") as o:
                o.write(line)
            cmd = line.split(b" ")[0].strip().upper()
            if cmd == b"CAPA":
                c.sendall(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
            elif cmd == b"QUIT":
                c.sendall(b"+OK bye\r\n")
                break
            else:
                c.sendall(b"+OK\r\n")
        c.close()


threading.Thread(target=serve, daemon=True).start()
print("READY", flush=True)
sys.stdin.read()
srv.close()
