// Put into the page by report_server.py: tells the browser test what the page did, one line per
// event posted to /report. The element to press ("Jogar", or with ?press=panel-link the link to
// the panel) is focused once the module is ready, so that a key pressed in the browser's window
// clicks it.
import { ready } from "/velquarin-jogar.js";

const TEXTS = { jogar: "Jogar", "panel-link": "Ainda não tem o Inicializador Velquarin?" };
const byText = (tag, text) => Array.prototype.find.call(document.querySelectorAll(tag), (e) => e.textContent === text);
const button = byText("button", TEXTS.jogar);
const panelLink = byText("a", TEXTS["panel-link"]);
const pressed = new URLSearchParams(location.search).get("press") === "panel-link" ? panelLink : button;
let clickedAt = null;

// One post at a time, so that the lines reach the server in the order the page saw them: the
// server answers each on a thread of its own, and the test reads the last focus line as the state.
let posted = Promise.resolve();
function report(line) {
  posted = posted.then(() => fetch("/report", { method: "POST", body: line, keepalive: true })).catch(() => {});
}
const keys = (list) => (list ? Array.from(list.querySelectorAll("a"), (a) => a.dataset.download).join(",") : "");
const focusIn = (element) => (element.contains(document.activeElement) ? "inside" : "outside");
// The checksums the panel holds: key:digest:open or closed, for each.
const sums = (panel) =>
  Array.from(panel.querySelectorAll("li"))
    .filter((item) => item.querySelector("details"))
    .map((item) => {
      const details = item.querySelector("details");
      const digest = details.querySelector("code").textContent;
      return `${item.querySelector("a").dataset.download}:${digest}:${details.open ? "open" : "closed"}`;
    })
    .join(",");
function focusName() {
  if (document.activeElement === button) return "jogar";
  if (document.activeElement === panelLink) return "panel-link";
  return document.activeElement.tagName;
}

document.addEventListener(
  "click",
  (event) => {
    if (event.target !== pressed) return;
    clickedAt = performance.now();
    report("click");
  },
  true,
);
window.addEventListener("blur", () => report("blur"));
window.addEventListener("focus", () => report("focus"));
document.addEventListener("visibilitychange", () => report("visibility " + document.visibilityState));

// The panel is looked at before the button's label, so that of one change to both its line comes
// first.
let shown = null;
let label = button.textContent;
new MutationObserver(() => {
  const open = document.querySelector("dialog[open]");
  if (open && !shown) {
    shown = open;
    const after = clickedAt === null ? -1 : Math.round(performance.now() - clickedAt);
    const others = open.querySelector(":scope > details");
    const first = open.querySelector(":scope > ul");
    report(
      `panel after=${after} first=${keys(first)} others=${keys(others)} focus=${focusIn(open)} sums=${sums(open)}`,
    );
  } else if (!open && shown) {
    shown = null;
    report(`closed focus=${focusName()}`);
  }
  if (button.textContent !== label) {
    label = button.textContent;
    report(`label ${label}`);
  }
}).observe(document.body, {
  subtree: true,
  childList: true,
  characterData: true,
  attributes: true,
  attributeFilter: ["open"],
});

ready.then(
  () => {
    pressed.focus();
    report(`ready focus=${document.hasFocus()}`);
  },
  (error) => report(`broken ${error.message}`),
);
