#!/usr/bin/env python3
"""Serves the web build's site folder on 127.0.0.1 for a browser, as a static host would.

    serve_site.py SITE_DIR [PORT]

Prints the address to open. The port stays the same from run to run (8022 unless given),
since the browser keeps the game's save for one address: the same host and port.
"""
import functools
import http.server
import sys

DEFAULT_PORT = 8022
HOST = "127.0.0.1"


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    # The types a browser insists on: a program it compiles as it streams in, and the manifest.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }

    def end_headers(self):
        # Asked again at every load: a new build shows at once, the service worker keeps it
        # for offline play.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[2].strip())
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else DEFAULT_PORT
    handler = functools.partial(SiteHandler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer((HOST, port), handler)
    except OSError as error:
        sys.exit(f"cannot serve on {HOST}:{port} ({error.strerror}); "
                 "give another port: ./run.sh --web PORT")
    address = f"http://{HOST}:{server.server_address[1]}/"
    print(f"Quillmoss is served at {address}", flush=True)
    print(f"Open {address} in a browser; Ctrl+C stops the server.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
