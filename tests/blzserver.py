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
  /gzip/NAME           NAME gzip-compressed, with Content-Encoding and the compressed length
  /gzip-abgeschnitten/NAME  the same, but only half of the compressed bytes, then hangs up
  /endlos              status 200 without a length, then list lines without end
  /troepfeln/NAME      NAME one byte every tenth of a second
  /weiter/WEG          a redirect (302) to /WEG on this server
  /schleife            a redirect (302) to itself, for ever
  /tls-weiter/NAME     a redirect to https on a second port of this server, whose
                       certificate is self-signed (openssl makes it at start)

Every answer that ends because the client went away prints one line
"ENDE <path> <bytes of the body sent>".

The server ends when its standard input closes, so it never outlives the test
that started it.
"""
import gzip
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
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

    def weiterleiten(self, ziel):
        self.send_response(302)
        self.send_header("Location", ziel)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()

    def do_GET(self):
        print("GET " + self.path, flush=True)
        gesendet = 0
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
            elif weg in ("gzip", "gzip-abgeschnitten"):
                inhalt = gzip.compress(self.datei(rest))
                self.send_response(200)
                self.send_header("Content-Type", "text/csv")
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(inhalt)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(inhalt if weg == "gzip" else inhalt[: len(inhalt) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif weg == "endlos":
                self.send_response(200)
                self.send_header("Content-Type", "text/csv")
                self.send_header("Connection", "close")
                self.end_headers()
                stueck = b"BLZ;Merkmal;Bezeichnung\r\n" + b"10000000;1;Bank\r\n" * 4000
                while True:
                    self.wfile.write(stueck)
                    gesendet += len(stueck)
            elif weg == "troepfeln":
                inhalt = self.datei(rest)
                self.senden(200, inhalt)
                for i in range(len(inhalt)):
                    self.wfile.write(inhalt[i : i + 1])
                    self.wfile.flush()
                    gesendet += 1
                    time.sleep(0.1)
            elif weg == "weiter":
                self.weiterleiten("/" + rest)
            elif weg == "schleife":
                self.weiterleiten("/schleife")
            elif weg == "tls-weiter":
                self.weiterleiten("https://127.0.0.1:%d/datei/%s" % (TLS_PORT, rest))
            else:
                self.senden(404, b"")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            print("ENDE %s %d" % (self.path, gesendet), flush=True)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def waechter():
    # The test holds our standard input open; when it ends, even by a crash, so do we.
    sys.stdin.read()
    os._exit(0)


TLS_PORT = 0


def tls_starten():
    """A second server with https and a self-signed certificate, when openssl is there."""
    global TLS_PORT
    if not shutil.which("openssl"):
        return
    ordner = tempfile.mkdtemp(prefix="blzserver-")
    schluessel, zertifikat = os.path.join(ordner, "k.pem"), os.path.join(ordner, "z.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-keyout", schluessel, "-out", zertifikat],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    kontext = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    kontext.load_cert_chain(zertifikat, schluessel)
    shutil.rmtree(ordner)
    tls = Server(("127.0.0.1", 0), Handler)
    tls.socket = kontext.wrap_socket(tls.socket, server_side=True)
    TLS_PORT = tls.server_address[1]
    threading.Thread(target=tls.serve_forever, daemon=True).start()


if __name__ == "__main__":
    threading.Thread(target=waechter, daemon=True).start()
    tls_starten()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
