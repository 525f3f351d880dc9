// A "Jogar" button that opens the Velquarin launcher, or shows the player how to get it.
// An ES module without dependencies: velquarin-jogar.wasm, the launcher's own link check compiled
// to WebAssembly, sits beside it, and velquarin-jogar.css styles the install panel.
//
//   import { playButton } from "./velquarin-jogar.js";
//   playButton(document.getElementById("jogar"), "https://…/spacemap/preloader.swf",
//              { downloads: { windows: "…", macos: "…", deb: "…", rpm: "…", archive: "…" } });
//
// Written for old browsers too (no top-level await, no optional chaining): Safari 13 on the oldest
// Macs the launcher runs on reads it.

const LINK_START = "velquarin-local://launch?target=";
const NAME = "velquarin-jogar";
// Chromium-based browsers on Windows hand no longer link to the system.
const LONGEST_SAFE_LINK = 2000;
const DEFAULT_WAIT_MS = 2500;

const DOWNLOADS = [
  { key: "windows", system: "windows", label: "Baixar para Windows" },
  { key: "macos", system: "macos", label: "Baixar para macOS" },
  { key: "deb", system: "linux", label: "Baixar para Linux: .deb (Debian, Ubuntu, Mint)" },
  { key: "rpm", system: "linux", label: "Baixar para Linux: .rpm (Fedora, openSUSE)" },
  {
    key: "archive",
    system: "linux",
    label: "Baixar para Linux: .tar.gz (só para o seu usuário, sem senha de administrador)",
  },
];

const TEXTS = {
  title: "Instale o Inicializador Velquarin para jogar",
  intro:
    "O jogo abre pelo Inicializador Velquarin, um programa pequeno que fica no seu computador. " +
    "Se nada aconteceu ao clicar em Jogar, ele ainda não está instalado.",
  mobile:
    "O jogo roda em computadores com Windows, macOS ou Linux: abra esta página num computador " +
    "para jogar.",
  others: "Outros sistemas",
  after: "Depois de instalar, volte a esta página.",
  retry: "Já instalei — tentar de novo",
  close: "Fechar",
};

// --- The link check --------------------------------------------------------------------------

let check = null;

// Resolves once the link check is loaded; rejects with an Error saying why it could not be.
export const ready = loadCheck().then((loaded) => {
  check = loaded;
});

async function loadCheck() {
  if (typeof WebAssembly !== "object") {
    throw new Error(NAME + ": este navegador não executa WebAssembly; os links não são verificados");
  }
  const url = new URL(NAME + ".wasm", import.meta.url);
  const response = await fetch(url);
  if (!response.ok) throw new Error(NAME + ": " + url + " não carregou (HTTP " + response.status + ")");
  // Compiled from bytes, so that a server without the WebAssembly MIME type serves it too.
  const { instance } = await WebAssembly.instantiate(await response.arrayBuffer(), {});
  const exports = instance.exports;
  exports._initialize();
  const decoder = new TextDecoder();
  return function checkBytes(bytes) {
    const at = exports.malloc(Math.max(bytes.length, 1)) >>> 0;
    if (at === 0) throw new Error(NAME + ": sem memória para um link de " + bytes.length + " bytes");
    let verdictAt;
    try {
      new Uint8Array(exports.memory.buffer, at, bytes.length).set(bytes);
      verdictAt = exports.velquarin_check_link(at, bytes.length) >>> 0;
    } finally {
      exports.free(at);
    }
    // Taken after the call: memory that grew during it has a new buffer.
    const memory = exports.memory.buffer;
    const words = new DataView(memory, verdictAt, 7 * 4);
    const word = (i) => words.getUint32(4 * i, true);
    const text = (i) => decoder.decode(new Uint8Array(memory, word(i), word(i + 1)));
    return { accepted: word(0) === 1, target: text(1), rule: text(3), reason: text(5) };
  };
}

// The launcher's verdict on a link (text, or its bytes as a Uint8Array): { accepted, target (what
// the projector would get, "" when refused), rule (the refusing rule's name, "none" when accepted),
// reason (the rule in Portuguese) }. Only once `ready` has resolved.
export function checkLink(link) {
  if (check === null) {
    throw new Error(NAME + ": a verificação de links ainda não carregou; espere por ready");
  }
  return check(typeof link === "string" ? new TextEncoder().encode(link) : link);
}

// encodeURIComponent refuses a lone surrogate. It stands for no character a link could carry, so it
// becomes U+FFFD, as TextEncoder makes it, and the check then names the rule it breaks.
function wellFormed(text) {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out += text[i] + text[i + 1];
        i++;
        continue;
      }
      out += "\ufffd";
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      out += "\ufffd";
    } else {
      out += text[i];
    }
  }
  return out;
}

function targetText(target) {
  if (typeof target === "string") return target;
  if (typeof URL === "function" && target instanceof URL) return target.href;
  throw new TypeError(NAME + ": o endereço do jogo deve ser um texto ou uma URL, não " + typeof target);
}

function linkCarrying(target) {
  return LINK_START + encodeURIComponent(wellFormed(target));
}

// The launch link for the game's address, checked as the launcher checks it. Throws an Error with
// `rule` and `reason` when the launcher would refuse it; warns when it is longer than some browsers
// hand on. Only once `ready` has resolved.
export function linkForTarget(target) {
  const text = targetText(target);
  const link = linkCarrying(text);
  const verdict = checkLink(link);
  if (!verdict.accepted) {
    const error = new Error(
      NAME + ": o launcher recusaria o endereço " + JSON.stringify(text) + " (" + verdict.rule +
        ": " + verdict.reason + ")",
    );
    error.rule = verdict.rule;
    error.reason = verdict.reason;
    throw error;
  }
  if (link.length > LONGEST_SAFE_LINK) {
    console.warn(
      NAME + ": o link tem " + link.length + " caracteres; o Chrome e o Edge no Windows não abrem " +
        "links de mais de cerca de " + LONGEST_SAFE_LINK + ": encurte o endereço do jogo",
    );
  }
  return link;
}

// --- Opening the link ------------------------------------------------------------------------

// Opens the link, which the browser hands to the launcher, and calls onNotOpened when within
// waitMs the page neither lost the focus nor was hidden: nothing took over, so most likely no
// launcher is installed. Must run in a user gesture (a click), or browsers open nothing. Returns a
// function that stops the watch.
export function openLink(link, onNotOpened, waitMs) {
  const signs = [
    [window, "blur"],
    [window, "pagehide"],
    [document, "visibilitychange"],
  ];
  let timer = 0;
  function stop() {
    clearTimeout(timer);
    for (const [where, type] of signs) where.removeEventListener(type, onSign);
  }
  function onSign(event) {
    if (event.type === "visibilitychange" && document.visibilityState !== "hidden") return;
    stop();
  }
  for (const [where, type] of signs) where.addEventListener(type, onSign);
  timer = setTimeout(
    () => {
      stop();
      onNotOpened();
    },
    waitMs === undefined ? DEFAULT_WAIT_MS : waitMs,
  );
  window.location.href = link;
  return stop;
}

// --- The player's system and the downloads ---------------------------------------------------

// "windows", "macos", "linux", "mobile" (phones and tablets, which run neither the launcher nor
// the projector) or "other", from a navigator object.
export function systemOf(nav) {
  const hints = nav.userAgentData;
  const agent = nav.userAgent || "";
  const platform = (hints && hints.platform) || nav.platform || "";
  if ((hints && hints.mobile) || /Android|iPhone|iPad|iPod/.test(agent)) return "mobile";
  // iPadOS presents itself as a Mac; a Mac has no touch screen.
  if (/Mac/.test(platform) && nav.maxTouchPoints > 1) return "mobile";
  if (/Win/.test(platform) || /Windows/.test(agent)) return "windows";
  if (/Mac/.test(platform) || /Macintosh/.test(agent)) return "macos";
  if (/CrOS/.test(agent)) return "other";
  if (/Linux/.test(platform + " " + agent)) return "linux";
  return "other";
}

function resolvedDownloads(downloads) {
  if (downloads === null || typeof downloads !== "object") {
    throw new TypeError(NAME + ": options.downloads deve dar os endereços dos downloads");
  }
  const known = DOWNLOADS.map((d) => d.key);
  const base = typeof document === "object" ? document.baseURI : undefined;
  const resolved = {};
  for (const key of Object.keys(downloads)) {
    if (known.indexOf(key) < 0) {
      throw new TypeError(NAME + ": options.downloads." + key + " não existe; use " + known.join(", "));
    }
    const url = new URL(String(downloads[key]), base);
    if (url.protocol !== "https:" && url.protocol !== "http:") {
      throw new TypeError(NAME + ": options.downloads." + key + " não é um endereço http(s): " + url);
    }
    resolved[key] = url.href;
  }
  if (Object.keys(resolved).length === 0) {
    throw new TypeError(NAME + ": options.downloads não tem nenhum endereço");
  }
  return resolved;
}

// The downloads the site gave, those for the player's system first: { first, others }, each a
// list of { key, label, href } in a fixed order.
export function downloadsFor(system, downloads) {
  const given = DOWNLOADS.filter((d) => downloads[d.key] !== undefined).map((d) => ({
    key: d.key,
    system: d.system,
    label: d.label,
    href: downloads[d.key],
  }));
  const strip = (d) => ({ key: d.key, label: d.label, href: d.href });
  return {
    first: given.filter((d) => d.system === system).map(strip),
    others: given.filter((d) => d.system !== system).map(strip),
  };
}

// --- The install panel -----------------------------------------------------------------------

let panels = 0;

function make(tag, className, text) {
  const element = document.createElement(tag);
  if (className) element.className = NAME + "-" + className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function downloadList(entries) {
  const list = make("ul", "downloads");
  for (const entry of entries) {
    const item = document.createElement("li");
    const link = make("a", "download", entry.label);
    link.href = entry.href;
    link.dataset.download = entry.key;
    item.appendChild(link);
    list.appendChild(item);
  }
  return list;
}

// A dialog element, modal where the browser has showModal (Safari from 15.4), else shown in place
// with the same roles, focus and Escape.
function installPanel(system, downloads, onRetry, onClosed) {
  const id = NAME + "-" + ++panels;
  const dialog = make("dialog", "panel");
  dialog.setAttribute("aria-labelledby", id + "-title");
  dialog.setAttribute("aria-describedby", id + "-intro");
  const title = make("h2", "title", TEXTS.title);
  title.id = id + "-title";
  const intro = make("p", "intro", TEXTS.intro);
  intro.id = id + "-intro";
  dialog.append(title, intro);
  if (system === "mobile") dialog.appendChild(make("p", "note", TEXTS.mobile));

  const { first, others } = downloadsFor(system, downloads);
  if (first.length > 0) {
    dialog.appendChild(downloadList(first));
    if (others.length > 0) {
      const more = make("details", "others");
      more.append(make("summary", "", TEXTS.others), downloadList(others));
      dialog.appendChild(more);
    }
  } else {
    dialog.appendChild(downloadList(others));
  }
  dialog.appendChild(make("p", "after", TEXTS.after));

  const actions = make("div", "actions");
  const retry = make("button", "retry", TEXTS.retry);
  const close = make("button", "close", TEXTS.close);
  retry.type = "button";
  close.type = "button";
  actions.append(retry, close);
  dialog.appendChild(actions);

  const modal = typeof dialog.showModal === "function";
  if (!modal) {
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.classList.add(NAME + "-inline");
  }
  let shown = false;
  function hide() {
    if (!shown) return;
    shown = false;
    if (modal) {
      if (dialog.open) dialog.close();
    } else {
      dialog.removeAttribute("open");
      document.removeEventListener("keydown", onKey, true);
    }
    onClosed();
  }
  function onKey(event) {
    if (event.key === "Escape" || event.key === "Esc") {
      event.preventDefault();
      hide();
    }
  }
  // Escape, and anything else that closes a modal dialog.
  dialog.addEventListener("close", hide);
  retry.addEventListener("click", () => {
    hide();
    onRetry();
  });
  close.addEventListener("click", hide);
  document.body.appendChild(dialog);

  return {
    show() {
      if (shown) return;
      shown = true;
      if (modal) {
        dialog.showModal();
      } else {
        dialog.setAttribute("open", "");
        document.addEventListener("keydown", onKey, true);
      }
      (dialog.querySelector("a") || retry).focus();
    },
    hide,
  };
}

// --- The button ------------------------------------------------------------------------------

// Makes `element` (a button or a link) open the launcher on `target`, the game's address. When
// nothing takes over within about 2.5 s, the install panel shows, with the downloads for the
// player's system first; options.downloads gives their addresses (keys windows, macos, deb, rpm,
// archive; any of them). options.waitMs changes the wait. A target the launcher would refuse is an
// error in the console, and the button then opens nothing.
// Returns { link: a promise of the checked link, showPanel() }.
export function playButton(element, target, options) {
  if (!element || typeof element.addEventListener !== "function") {
    throw new TypeError(NAME + ": playButton precisa do elemento do botão Jogar");
  }
  const settings = options || {};
  const text = targetText(target);
  const downloads = resolvedDownloads(settings.downloads);
  const system = systemOf(navigator);

  let link = null;
  let refused = null;
  const checked = ready.then(
    () => {
      link = linkForTarget(text);
      return link;
    },
    (loadError) => {
      // The launcher checks every link itself; without the check here, the link goes unchecked.
      console.warn(loadError.message + "; o link vai sem verificação");
      link = linkCarrying(text);
      return link;
    },
  );
  checked.catch((error) => {
    refused = error;
    console.error(error);
  });

  let panel = null;
  let stopWatch = null;
  function showPanel() {
    if (panel === null) panel = installPanel(system, downloads, play, () => element.focus());
    panel.show();
  }
  function open(checkedLink) {
    if (stopWatch !== null) stopWatch();
    stopWatch = openLink(checkedLink, showPanel, settings.waitMs);
  }
  function play() {
    if (refused !== null) {
      console.error(refused);
    } else if (link !== null) {
      open(link);
    } else {
      // Still loading: the click still counts as the player's for a few seconds.
      checked.then(open, () => {});
    }
  }
  element.addEventListener("click", (event) => {
    event.preventDefault();
    play();
  });
  return { link: checked, showPanel };
}
