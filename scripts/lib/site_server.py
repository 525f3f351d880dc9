"""Serves the site's files on 127.0.0.1 with Python's http.server, as scripts/serve-web-example does
and the browser tests build on: the WebAssembly module with its MIME type, nothing cached."""

import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".css": "text/css",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # A page rebuilt while it is served is taken anew.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve(directory, port, handler=SiteHandler, page="example/index.html"):
    """Serves `directory` until stopped; prints the page's address first, then each request."""
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(handler, directory=directory)
    )
    print(f"http://127.0.0.1:{server.server_address[1]}/{page}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    serve(sys.argv[1], int(sys.argv[2]))
