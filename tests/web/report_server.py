"""The example page for the browser tests: the site's files served as scripts/serve-web-example
serves them, with the page's sample target replaced by TARGET and report.js put into it. Each line
the page posts to /report is added to REPORT. Prints the page's address first.

usage: report_server.py SITE REPORT DOMAIN TARGET"""

import json
import pathlib
import sys
import threading

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "lib"))
from site_server import SiteHandler, serve  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
PAGE = "/example/index.html"
site, report, domain, target = sys.argv[1:5]
lock = threading.Lock()


def page():
    text = (pathlib.Path(site) / PAGE.lstrip("/")).read_text(encoding="utf-8")
    sample = json.dumps(f"https://{domain}/spacemap/preloader.swf")
    if text.count(sample) != 1:
        raise SystemExit(f"the example page names the sample target {sample} not once")
    text = text.replace(sample, json.dumps(target))
    return text.replace("</body>", '<script type="module" src="/__report.js"></script>\n</body>')


class ReportingHandler(SiteHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == PAGE:
            self.reply(page().encode("utf-8"), "text/html; charset=utf-8")
        elif path == "/__report.js":
            self.reply((HERE / "report.js").read_bytes(), "text/javascript")
        else:
            super().do_GET()

    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        line = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        with lock, open(report, "a", encoding="utf-8") as out:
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


page()  # a page that cannot be served ends the server before the browser starts
serve(site, 0, handler=ReportingHandler)
