// Put into the example page by report_server.py: tells the browser test what the page did, one
// line per event posted to /report. The "Jogar" button is focused once the module is ready, so
// that a key pressed in the browser's window clicks it.
import { ready } from "/velquarin-jogar.js";

const button = Array.prototype.find.call(document.querySelectorAll("button"), (b) => b.textContent === "Jogar");
let clickedAt = null;

// One post at a time, so that the lines reach the server in the order the page saw them: the
// server answers each on a thread of its own, and the test reads the last focus line as the state.
let posted = Promise.resolve();
function report(line) {
  posted = posted.then(() => fetch("/report", { method: "POST", body: line, keepalive: true })).catch(() => {});
}
const keys = (list) => (list ? Array.from(list.querySelectorAll("a"), (a) => a.dataset.download).join(",") : "");
const focusIn = (element) => (element.contains(document.activeElement) ? "inside" : "outside");

document.addEventListener(
  "click",
  (event) => {
    if (event.target !== button) return;
    clickedAt = performance.now();
    report("click");
  },
  true,
);
window.addEventListener("blur", () => report("blur"));
window.addEventListener("focus", () => report("focus"));
document.addEventListener("visibilitychange", () => report("visibility " + document.visibilityState));

let shown = null;
new MutationObserver(() => {
  const open = document.querySelector("dialog[open]");
  if (open && !shown) {
    shown = open;
    const after = clickedAt === null ? -1 : Math.round(performance.now() - clickedAt);
    const others = open.querySelector("details");
    const first = open.querySelector(":scope > ul");
    report(`panel after=${after} first=${keys(first)} others=${keys(others)} focus=${focusIn(open)}`);
  } else if (!open && shown) {
    shown = null;
    report(`closed focus=${document.activeElement === button ? "jogar" : document.activeElement.tagName}`);
  }
}).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["open"] });

ready.then(
  () => {
    button.focus();
    report(`ready focus=${document.hasFocus()}`);
  },
  (error) => report(`broken ${error.message}`),
);
