#!/usr/bin/env python3
"""What ./run.sh --web serves with: tools/serve_site.py on the built site, as a browser needs it.

    serve_site_test.py SOURCE_DIR SITE_DIR
"""
import select
import subprocess
import sys
import urllib.request

# Long enough for a loaded machine to start Python; never a measure of speed.
PATIENCE_SECONDS = 30

# Each file with the type a browser wants for it, as it lies (no Content-Encoding).
CASES = [
    ("", "text/html"),
    ("index.html", "text/html"),
    ("quillmoss.wasm", "application/wasm"),
    # The files the build compressed, as bytes the page inflates: never with an encoding.
    ("quillmoss.wasm.gzip", "application/octet-stream"),
    ("quillmoss.data.gzip", "application/octet-stream"),
    ("quillmoss.js", "text/javascript"),
    ("manifest.webmanifest", "application/manifest+json"),
    ("service-worker.js", "text/javascript"),
    ("icons/192.png", "image/png"),
]


def read_line(server):
    """The server's next line, or "" when it says nothing more."""
    ready, _, _ = select.select([server.stdout], [], [], PATIENCE_SECONDS)
    # Unbuffered, a line is read up to its end and no further: the next one waits for select.
    return server.stdout.readline().decode().strip() if ready else ""


def main():
    source, site = sys.argv[1], sys.argv[2]
    server = subprocess.Popen(
        [sys.executable, f"{source}/tools/serve_site.py", site, "0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
    failures = []
    try:
        first = read_line(server)
        second = read_line(server)
        address = first.rsplit(" ", 1)[-1]
        if not address.startswith("http://127.0.0.1:") or not address.endswith("/"):
            failures.append(f"no address on 127.0.0.1 printed: {first!r}")
        elif second != f"Open {address} in a browser; Ctrl+C stops the server.":
            failures.append(f"it does not say which address to open: {second!r}")
        else:
            for path, wanted in CASES:
                with urllib.request.urlopen(address + path) as response:
                    response.read()
                    got = response.headers.get_content_type()
                    if got != wanted:
                        failures.append(f"/{path} is sent as {got}, not {wanted}")
                    if response.headers.get("Content-Encoding"):
                        failures.append(f"/{path} is sent with an encoding: the browser undoes it")
                    if response.headers.get("Cache-Control") != "no-cache":
                        failures.append(f"/{path} may be kept unasked by the browser's cache")
    finally:
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("PASSED: the site is served on 127.0.0.1 with the types a browser needs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
