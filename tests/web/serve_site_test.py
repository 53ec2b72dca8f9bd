#!/usr/bin/env python3
"""What ./run.sh --web serves with: tools/serve_site.py on the built site, as a browser needs it.

    serve_site_test.py SOURCE_DIR SITE_DIR
"""
import subprocess
import sys
import urllib.request

# Each file with the type a browser wants for it.
CASES = [
    ("", "text/html"),
    ("index.html", "text/html"),
    ("quillmoss.wasm", "application/wasm"),
    ("quillmoss.js", "text/javascript"),
    ("manifest.webmanifest", "application/manifest+json"),
    ("service-worker.js", "text/javascript"),
    ("icons/192.png", "image/png"),
]


def main():
    source, site = sys.argv[1], sys.argv[2]
    server = subprocess.Popen(
        [sys.executable, f"{source}/tools/serve_site.py", site, "0"],
        stdout=subprocess.PIPE, text=True)
    failures = []
    try:
        first = server.stdout.readline().strip()
        second = server.stdout.readline().strip()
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
