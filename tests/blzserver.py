#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 for the bank code download tests.

Prints "PORT <n>" once it listens on a free port, then one line
"GET <path>" per request. Serves the files of the folder given as the first
argument, and a few misbehaving answers:

  /datei/NAME          the file NAME, with its length
  /status/CODE         the status CODE with a small HTML page
  /html                status 200 with an HTML page (a captive portal, say)
  /abgeschnitten/NAME  announces NAME's full length, sends half of it, hangs up
  /langsam/NAME        sends half of NAME, then waits long before the rest
  /stumm               reads the request and never answers

The server ends when its standard input closes, so it never outlives the test
that started it.
"""
import http.server
import os
import sys
import threading
import time

ORDNER = sys.argv[1] if len(sys.argv) > 1 else "."


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def senden(self, status, inhalt, art="text/csv", laenge=None):
        self.send_response(status)
        self.send_header("Content-Type", art)
        self.send_header("Content-Length", str(len(inhalt) if laenge is None else laenge))
        self.send_header("Connection", "close")
        self.end_headers()

    def datei(self, name):
        with open(os.path.join(ORDNER, os.path.basename(name)), "rb") as f:
            return f.read()

    def do_GET(self):
        print("GET " + self.path, flush=True)
        teile = self.path.strip("/").split("/", 1)
        weg, rest = teile[0], teile[1] if len(teile) > 1 else ""
        try:
            if weg == "datei":
                inhalt = self.datei(rest)
                self.senden(200, inhalt)
                self.wfile.write(inhalt)
            elif weg == "status":
                seite = b"<html><body><h1>Fehler</h1></body></html>"
                self.senden(int(rest), seite, "text/html")
                self.wfile.write(seite)
            elif weg == "html":
                seite = b"<!DOCTYPE html>\r\n<html><head><title>Anmeldung</title></head><body>Bitte anmelden</body></html>\r\n"
                self.senden(200, seite, "text/html")
                self.wfile.write(seite)
            elif weg == "abgeschnitten":
                inhalt = self.datei(rest)
                self.senden(200, inhalt)
                self.wfile.write(inhalt[: len(inhalt) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif weg == "langsam":
                inhalt = self.datei(rest)
                self.senden(200, inhalt)
                self.wfile.write(inhalt[: len(inhalt) // 2])
                self.wfile.flush()
                time.sleep(120)
                self.wfile.write(inhalt[len(inhalt) // 2 :])
            elif weg == "stumm":
                time.sleep(120)
            else:
                self.senden(404, b"")
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def waechter():
    # The test holds our standard input open; when it ends, even by a crash, so do we.
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    threading.Thread(target=waechter, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
