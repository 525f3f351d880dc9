"""The pages of the browser tests: the site's files served as scripts/serve-web-example serves them,
with report.js put into each page, and each line a page posts to /report added to REPORT. Prints
the example page's address first.

- /example/index.html: the example page, its sample target replaced by TARGET;
- /docs-lines.html: the lines docs/site.md gives a site, as they stand but for their folder
  (/jogo/, here the top), the target, TARGET, and the .deb's address, which carries DEB_SHA256.

--wait-ms gives both pages' buttons that wait.

usage: report_server.py SITE REPORT DOMAIN TARGET DEB_SHA256 [--wait-ms MS]"""

import argparse
import json
import pathlib
import re
import sys
import threading

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts" / "lib"))
from site_server import SiteHandler, serve  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLE = "/example/index.html"
DOCS_LINES = "/docs-lines.html"
DOCS_HEADING = "## Four lines on a page"
# What the docs' lines name as a site's: its folder for the files and the sample target.
DOCS_FOLDER = "/jogo/"
DOCS_TARGET = "https://sorvanta.com.br/spacemap/preloader.swf"

arguments = argparse.ArgumentParser()
for name in ("site", "report", "domain", "target", "deb_sha256"):
    arguments.add_argument(name)
arguments.add_argument("--wait-ms", type=int)
options = arguments.parse_args()
lock = threading.Lock()


def replaced_once(text, old, new, where):
    if text.count(old) != 1:
        raise SystemExit(f"{where} names {old} not once")
    return text.replace(old, new)


def with_settings(text, where):
    if options.wait_ms is not None:
        text = replaced_once(text, "downloads: {", f"waitMs: {options.wait_ms}, downloads: {{", where)
    return text.replace("</body>", '<script type="module" src="/__report.js"></script>\n</body>')


def example_page():
    text = (pathlib.Path(options.site) / EXAMPLE.lstrip("/")).read_text(encoding="utf-8")
    sample = json.dumps(f"https://{options.domain}/spacemap/preloader.swf")
    text = replaced_once(text, sample, json.dumps(options.target), EXAMPLE)
    return with_settings(text, EXAMPLE)


def docs_page():
    """The first indented block under the heading, in a page of its own."""
    docs = (ROOT / "docs" / "site.md").read_text(encoding="utf-8")
    section = docs.split("\n" + DOCS_HEADING + "\n", 1)
    if len(section) != 2:
        raise SystemExit(f"docs/site.md has no heading {DOCS_HEADING!r}")
    block = re.search(r"\n((?: {4}.*\n)+)", section[1])
    if block is None:
        raise SystemExit(f"docs/site.md has no indented lines under {DOCS_HEADING!r}")
    lines = "".join(line[4:] + "\n" for line in block.group(1).splitlines())
    where = "the lines of docs/site.md"
    lines = lines.replace(DOCS_FOLDER, "/")
    lines = replaced_once(lines, json.dumps(DOCS_TARGET), json.dumps(options.target), where)
    deb = re.search(r'deb: ("[^"]+")', lines)
    if deb is None:
        raise SystemExit(f"{where} give no .deb")
    lines = lines.replace(deb.group(0), f'deb: {{ href: {deb.group(1)}, sha256: "{options.deb_sha256}" }}')
    head = '<meta charset="utf-8">\n<title>Sorvanta</title>\n'
    page = f'<!doctype html>\n<html lang="pt-BR">\n<head>\n{head}</head>\n<body>\n{lines}</body>\n</html>\n'
    return with_settings(page, where)


class ReportingHandler(SiteHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == EXAMPLE:
            self.reply(example_page().encode("utf-8"), "text/html; charset=utf-8")
        elif path == DOCS_LINES:
            self.reply(docs_page().encode("utf-8"), "text/html; charset=utf-8")
        elif path == "/__report.js":
            self.reply((HERE / "report.js").read_bytes(), "text/javascript")
        else:
            super().do_GET()

    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        line = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        with lock, open(options.report, "a", encoding="utf-8") as out:
            out.write(line.replace("\n", " ") + "\n")
        self.send_response(204)
        self.end_headers()

    def reply(self, body, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


# A page that cannot be served ends the server before the browser starts.
example_page()
docs_page()
serve(options.site, 0, handler=ReportingHandler)
