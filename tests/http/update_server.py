#!/usr/bin/env python3
"""A local HTTPS update server for the tests, under a test authority of its own.

  update_server.py certs DIR
      makes DIR/ca.pem (the test authority), DIR/server.pem and
      DIR/server.key (signed by it, for 127.0.0.1 and localhost) and
      DIR/selfsigned.pem and DIR/selfsigned.key (signed by nobody).

  update_server.py serve --cert PEM --key KEY [--offers FILE] [--offer KEY=VERSION ...]
                         [--record FILE] [--port N]
      answers POST <prefix>/api/updates. Prints "port N" once it listens.
      With no prefix the body's app_key is looked up among the offers
      (a JSON object: app key -> reply object, or --offer app_key=version
      or app_key=version:version_name, which offers the package
      "<model>_fw" at that version); a key offered
      nothing gets a reply with an empty name. Prefixes that make faulty
      servers: /status500, /notjson, /noname, /huge (a reply past the
      client's 102400-byte buffer), /exact (exactly 102400 bytes),
      /badname (a name that climbs out of a folder), /slow (30 s silence).
      --record appends one JSON line per request: path, headers, body (hex).

  update_server.py e2e --dir DIR --config-home CONFIG [--offer KEY=VERSION]
      makes certificates in DIR, serves, and writes the "UpdateServer"
      setting of CONFIG/Halvorn Device/settings.json (keeping its other
      members) so that the program asks this server and trusts its
      authority. Offers newer firmware (0106) for the emulated keyboard by
      default. Prints "port N" and serves until killed.
"""

import argparse
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

BUFFER = 102400

# The product codes the tests and the e2e cases configure.
CODES = {
    "Vendor": "HALVN",
    "Project": "HVKB2024",
    "AppProject": "APP",
    "MouseModel": "MS",
    "KeyboardModel": "KB",
    "SecondKeyboardModel": "K01",
}
KEYBOARD_KEY = "HALVN_1_HVKB2024_KB_1"


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certs(directory):
    os.makedirs(directory, exist_ok=True)
    p = lambda name: os.path.join(directory, name)  # noqa: E731
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
            "-subj", "/CN=Halvorn test authority", "-keyout", p("ca.key"), "-out", p("ca.pem"),
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", p("server.key"), "-out", p("server.csr"))
    with open(p("server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-days", "2", "-extfile", p("server.ext"), "-out", p("server.pem"))
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
            "-keyout", p("selfsigned.key"), "-out", p("selfsigned.pem"))


def offer_reply(key, version, version_name=""):
    model = key.split("_")[3] if key.count("_") >= 4 else "package"
    return {"path": f"https://127.0.0.1/packages/{model}_fw_{version}.bin",
            "name": f"{model}_fw", "version_name": version_name or f"{model} firmware {version}",
            "version": version, "device_id": 7}


def padded(reply, size):
    text = json.dumps(reply)
    return (text[:-1] + ", \"pad\": \"" + "x" * (size - len(text) - 11) + "\"}").encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.do_POST()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        server = self.server
        if server.record:
            with server.lock, open(server.record, "a") as out:
                out.write(json.dumps({"method": self.command, "path": self.path,
                                      "headers": [[k, v] for k, v in self.headers.items()],
                                      "body": body.hex()}) + "\n")
        prefix = self.path[: -len("/api/updates")] if self.path.endswith("/api/updates") else None
        fields = urllib.parse.parse_qs(body.rstrip(b"\0").decode("utf-8", "replace"))
        key = fields.get("app_key", [""])[0]
        newer = offer_reply(key, "ffff")
        if prefix is None:
            self.send(404, b'{"error": "no such route"}')
        elif prefix == "/status500":
            self.send(500, json.dumps(newer).encode())
        elif prefix == "/notjson":
            self.send(200, b"<html><body>Service unavailable</body></html>", "text/html")
        elif prefix == "/noname":
            self.send(200, json.dumps({"version": "ffff", "path": "x"}).encode())
        elif prefix == "/huge":
            self.send(200, padded(newer, BUFFER + 1))
        elif prefix == "/exact":
            self.send(200, padded(newer, BUFFER))
        elif prefix == "/badname":
            self.send(200, json.dumps(dict(newer, name="../../outside")).encode())
        elif prefix == "/slow":
            time.sleep(30)
            self.send(200, json.dumps(newer).encode())
        elif prefix == "":
            reply = server.offers.get(key)
            if reply is None:
                reply = {"path": "", "name": "", "version_name": "", "version": "0",
                         "device_id": 0}
            self.send(200, json.dumps(reply).encode())
        else:
            self.send(404, b'{"error": "no such route"}')


def parse_offers(args):
    offers = {}
    if args.offers:
        with open(args.offers) as f:
            offers.update(json.load(f))
    for item in args.offer or []:
        key, _, rest = item.partition("=")
        version, _, version_name = rest.partition(":")
        offers[key] = offer_reply(key, version, version_name)
    return offers


def make_server(cert, key, offers, record, port=0):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.offers = offers
    server.record = record
    server.lock = threading.Lock()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def serve_forever(server):
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


def write_settings(config_home, port, ca):
    folder = os.path.join(config_home, "Halvorn Device")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "settings.json")
    try:
        with open(path) as f:
            settings = json.load(f)
    except (OSError, ValueError):
        settings = {}
    settings["UpdateServer"] = dict(CODES, BaseAddress=f"https://127.0.0.1:{port}/", CaFile=ca)
    with open(path, "w") as f:
        json.dump(settings, f, indent=3)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    certs = sub.add_parser("certs")
    certs.add_argument("dir")
    s = sub.add_parser("serve")
    s.add_argument("--cert", required=True)
    s.add_argument("--key", required=True)
    s.add_argument("--offers")
    s.add_argument("--offer", action="append")
    s.add_argument("--record")
    s.add_argument("--port", type=int, default=0)
    e = sub.add_parser("e2e")
    e.add_argument("--dir", required=True)
    e.add_argument("--config-home", required=True)
    e.add_argument("--offer", action="append")
    e.add_argument("--offers")
    e.add_argument("--record")
    args = parser.parse_args()
    if args.command == "certs":
        make_certs(args.dir)
    elif args.command == "serve":
        serve_forever(make_server(args.cert, args.key, parse_offers(args), args.record,
                                  args.port))
    else:
        make_certs(args.dir)
        if not args.offer and not args.offers:
            args.offer = [f"{KEYBOARD_KEY}=0106"]
        # Bound before the settings are written, so that they name the real port.
        server = make_server(os.path.join(args.dir, "server.pem"),
                             os.path.join(args.dir, "server.key"), parse_offers(args),
                             args.record)
        write_settings(args.config_home, server.server_address[1],
                       os.path.join(args.dir, "ca.pem"))
        serve_forever(server)


if __name__ == "__main__":
    sys.exit(main())
