#!/usr/bin/env python3
"""A time-stamping service on the loopback for the sign tier.

  tsa.py answer PORT_FILE DIR COMMAND...
      answers each RFC 3161 request posted to it with what COMMAND (openssl ts -reply and its
      options) makes of it, run with -queryfile and -out naming files in DIR appended
  tsa.py silent PORT_FILE
      accepts every connection and never answers

Listens on 127.0.0.1 at a port of the system's choosing and writes that port to PORT_FILE once
it is listening. Ends when killed, or by itself after ten minutes.
"""
import http.server
import os
import signal
import socket
import subprocess
import sys

LIFETIME = 600


def publish_port(port_file, port):
    # Written beside and renamed, so a reader never sees half of it.
    with open(port_file + ".part", "w") as f:
        f.write("%d\n" % port)
    os.rename(port_file + ".part", port_file)


def silent(port_file):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    publish_port(port_file, listener.getsockname()[1])
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def answer(port_file, folder, command):
    count = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                body = b""
                while True:
                    size = int(self.rfile.readline().split(b";")[0], 16)
                    chunk = self.rfile.read(size + 2)[:size]
                    if size == 0:
                        break
                    body += chunk
            else:
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            count[0] += 1
            query = os.path.join(folder, "request-%d.tsq" % count[0])
            reply = os.path.join(folder, "reply-%d.tsr" % count[0])
            with open(query, "wb") as f:
                f.write(body)
            done = subprocess.run(command + ["-queryfile", query, "-out", reply],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if done.returncode != 0:
                sys.stderr.write(done.stderr.decode(errors="replace"))
                self.send_error(500)
                return
            with open(reply, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    publish_port(port_file, server.server_address[1])
    server.serve_forever()


def main():
    signal.alarm(LIFETIME)
    if len(sys.argv) == 3 and sys.argv[1] == "silent":
        silent(sys.argv[2])
    elif len(sys.argv) > 4 and sys.argv[1] == "answer":
        answer(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit(__doc__)


main()
