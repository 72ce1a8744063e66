#!/usr/bin/env python3
"""A stand-in for the product web site's release manifest, for local runs (tools/run).

Serves one JSON manifest at the manifest path (default /downloads/linux/latest.json) on loopback
and prints "LISTENING <port>" once it accepts connections. Every other path is a 404. Standard
library only.
"""

import argparse
import json
import os
import sys

# The HTTP serving the stand-ins share is the local service's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corvane-runtime", "src"))
from corvane.http_serving import BoundedRequestHandler, BoundedServer  # noqa: E402


def manifest(version, build, minimum, suffix, notes):
    """The manifest document; its link names the product site's artefact, never a local file."""
    return {
        "version": version,
        "build": build,
        "notes": notes,
        "minimum_supported_build": minimum,
        "download_url": f"https://tavix.app/Tavix-{version}-build{build}{suffix}",
    }


def make_handler(path, body):
    class Handler(BoundedRequestHandler):
        log_name = "releases"

        def do_GET(self):
            if self.path != path:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, fmt, *args):
            sys.stderr.write("releases: " + (fmt % args) + "\n")

    return Handler


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--path", default="/downloads/linux/latest.json")
    parser.add_argument("--version", default="1.0.0")
    parser.add_argument("--build", type=int, required=True)
    parser.add_argument("--minimum", type=int, default=1)
    parser.add_argument("--suffix", default=".deb")
    parser.add_argument("--note", action="append", default=None)
    parser.add_argument("--broken", action="store_true", help="serve a manifest that does not decode")
    args = parser.parse_args(argv)
    notes = args.note if args.note is not None else [
        "Faster form filling on long applications.",
        "The company directory remembers your saved companies.",
    ]
    if args.broken:
        body = b'{"version": "1.0.0", "build": '
    else:
        body = json.dumps(manifest(args.version, args.build, args.minimum, args.suffix, notes)).encode()
    server = BoundedServer(("127.0.0.1", args.port), make_handler(args.path, body))
    print(f"LISTENING {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
