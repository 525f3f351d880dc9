// Just enough of a page for the module's button and panel under Node: elements that hold children,
// attributes, classes and listeners, a dialog that opens and closes, the focus, and a window whose
// location records the link it was sent to. installPage() puts it into globalThis; the test's
// afterEach calls the function it returns.

class FakeText {
  constructor(text) {
    this.textContent = text;
    this.parentNode = null;
  }
}

class FakeElement extends EventTarget {
  constructor(page, tag) {
    super();
    this.page = page;
    this.tagName = tag.toUpperCase();
    this.childNodes = [];
    this.parentNode = null;
    this.attributes = new Map();
    this.dataset = {};
    this.className = "";
    const classes = () => this.className.split(" ").filter(Boolean);
    this.classList = {
      add: (name) => {
        if (!classes().includes(name)) this.className = [...classes(), name].join(" ");
      },
      remove: (name) => {
        this.className = classes().filter((c) => c !== name).join(" ");
      },
      contains: (name) => classes().includes(name),
    };
  }
  get textContent() {
    return this.childNodes.map((node) => node.textContent).join("");
  }
  set textContent(text) {
    for (const node of this.childNodes) node.parentNode = null;
    this.childNodes = text === "" ? [] : [new FakeText(String(text))];
  }
  get children() {
    return this.childNodes.filter((node) => node instanceof FakeElement);
  }
  appendChild(node) {
    if (node.parentNode) node.parentNode.childNodes.splice(node.parentNode.childNodes.indexOf(node), 1);
    node.parentNode = this;
    this.childNodes.push(node);
    return node;
  }
  append(...nodes) {
    for (const node of nodes) this.appendChild(typeof node === "string" ? new FakeText(node) : node);
  }
  insertAdjacentElement(where, element) {
    if (where !== "afterend" || !this.parentNode) throw new Error(`fake page: insertAdjacentElement ${where}`);
    const siblings = this.parentNode.childNodes;
    element.parentNode = this.parentNode;
    siblings.splice(siblings.indexOf(this) + 1, 0, element);
    return element;
  }
  get nextSibling() {
    const siblings = this.parentNode ? this.parentNode.childNodes : [];
    return siblings[siblings.indexOf(this) + 1] || null;
  }
  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }
  getAttribute(name) {
    return this.attributes.has(name) ? this.attributes.get(name) : null;
  }
  removeAttribute(name) {
    this.attributes.delete(name);
  }
  hasAttribute(name) {
    return this.attributes.has(name);
  }
  focus() {
    this.page.document.activeElement = this;
  }
  click() {
    this.dispatchEvent(new Event("click", { cancelable: true }));
  }
  // Every element below, in document order.
  *descendants() {
    for (const child of this.children) {
      yield child;
      yield* child.descendants();
    }
  }
  // Only "tag" and ".class" selectors.
  querySelectorAll(selector) {
    const matches = selector.startsWith(".")
      ? (e) => e.classList.contains(selector.slice(1))
      : (e) => e.tagName === selector.toUpperCase();
    return [...this.descendants()].filter(matches);
  }
  querySelector(selector) {
    return this.querySelectorAll(selector)[0] || null;
  }
}

class FakeDialog extends FakeElement {
  get open() {
    return this.hasAttribute("open");
  }
  showModal() {
    this.setAttribute("open", "");
  }
  close() {
    this.removeAttribute("open");
    this.dispatchEvent(new Event("close"));
  }
}

const ANDROID = "Mozilla/5.0 (Linux; Android 13; Pixel 7) Chrome/120.0 Mobile Safari/537.36";
const LINUX = "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0";

// A page on a computer running Linux, or with { phone: true } on an Android phone. Returns the
// page ({ window, document, body }) and a function that takes it away again.
export function installPage({ phone = false } = {}) {
  const page = {};
  const document = Object.assign(new EventTarget(), {
    visibilityState: "visible",
    baseURI: "https://site.example/jogo/",
    activeElement: null,
    createElement: (tag) => (tag === "dialog" ? new FakeDialog(page, tag) : new FakeElement(page, tag)),
  });
  page.document = document;
  page.body = document.createElement("body");
  document.body = page.body;
  page.window = Object.assign(new EventTarget(), { location: { href: document.baseURI } });
  const saved = {};
  const globals = {
    window: page.window,
    document,
    navigator: { userAgent: phone ? ANDROID : LINUX, platform: phone ? "Linux armv8l" : "Linux x86_64" },
  };
  for (const name of Object.keys(globals)) {
    saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
    Object.defineProperty(globalThis, name, { value: globals[name], configurable: true, writable: true });
  }
  page.element = (tag, text) => {
    const element = document.createElement(tag);
    if (text !== undefined) element.textContent = text;
    page.body.appendChild(element);
    return element;
  };
  return {
    page,
    remove() {
      for (const name of Object.keys(globals)) {
        if (saved[name]) Object.defineProperty(globalThis, name, saved[name]);
        else delete globalThis[name];
      }
    },
  };
}
