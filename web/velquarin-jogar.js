// A "Jogar" button that opens the Velquarin launcher, or shows the player how to get it.
// An ES module without dependencies: velquarin-jogar.wasm, the launcher's own link check compiled
// to WebAssembly, and the install panel's velquarin-jogar-panel.js sit beside it, and
// velquarin-jogar.css styles what they show.
//
//   import { playButton } from "./velquarin-jogar.js";
//   playButton(document.getElementById("jogar"), "https://…/spacemap/preloader.swf", {
//     downloads: { windows: "…", macos: "…", deb: "…", rpm: "…", archive: "…" },
//     panelLink: document.getElementById("sem-inicializador"),
//   });
//
// Written for old browsers too (no top-level await, no optional chaining): Safari 13 on the oldest
// Macs the launcher runs on reads it.

import { NAME, downloadsFor, installPanel, make, resolvedDownloads } from "./velquarin-jogar-panel.js";

export { downloadsFor };

const LINK_START = "velquarin-local://launch?target=";
// Chromium-based browsers on Windows hand no longer link to the system.
const LONGEST_SAFE_LINK = 2000;
const DEFAULT_WAIT_MS = 2500;
// Shorter, and a launcher on a busy machine has no time to take over; longer, and the player waits
// for the panel with nothing to do.
const SHORTEST_WAIT_MS = 500;
const LONGEST_WAIT_MS = 10000;

const TEXTS = {
  opening: "Abrindo o jogo…",
  // One literal, as the troubleshooting page quotes it.
  refused:
    "Este botão não consegue abrir o jogo: o endereço do jogo que o site usa não é aceito pelo Inicializador Velquarin. Avise o suporte do site.",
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
  // Calls read(at) with the bytes copied into the module's memory at `at`.
  function withBytes(bytes, read) {
    const at = exports.malloc(Math.max(bytes.length, 1)) >>> 0;
    if (at === 0) throw new Error(NAME + ": sem memória para um link de " + bytes.length + " bytes");
    try {
      new Uint8Array(exports.memory.buffer, at, bytes.length).set(bytes);
      return read(at);
    } finally {
      exports.free(at);
    }
  }
  return {
    verdict(bytes) {
      const verdictAt = withBytes(bytes, (at) => exports.velquarin_check_link(at, bytes.length) >>> 0);
      // Taken after the call: memory that grew during it has a new buffer.
      const memory = exports.memory.buffer;
      const words = new DataView(memory, verdictAt, 7 * 4);
      const word = (i) => words.getUint32(4 * i, true);
      const text = (i) => decoder.decode(new Uint8Array(memory, word(i), word(i + 1)));
      return { accepted: word(0) === 1, target: text(1), rule: text(3), reason: text(5) };
    },
    firstRefused(bytes) {
      return withBytes(bytes, (at) => exports.velquarin_first_refused_character(at, bytes.length) >>> 0);
    },
  };
}

// The launcher's verdict on a link (text, or its bytes as a Uint8Array): { accepted, target (what
// the projector would get, "" when refused), rule (the refusing rule's name, "none" when accepted),
// reason (the rule in Portuguese) }. Only once `ready` has resolved.
export function checkLink(link) {
  if (link === undefined || link === null) {
    throw new TypeError(NAME + ": checkLink precisa do link: um texto, ou os seus bytes num Uint8Array");
  }
  if (typeof link !== "string" && !(link instanceof Uint8Array)) {
    throw new TypeError(NAME + ": checkLink recebe um texto ou um Uint8Array, não " + kindOf(link));
  }
  if (check === null) {
    throw new Error(NAME + ": a verificação de links ainda não carregou; espere por ready");
  }
  return check.verdict(typeof link === "string" ? new TextEncoder().encode(link) : link);
}

function kindOf(value) {
  if (value === null) return "null";
  if (typeof value !== "object") return typeof value;
  return (value.constructor && value.constructor.name) || "object";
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
  throw new TypeError(NAME + ": o endereço do jogo deve ser um texto ou uma URL, não " + kindOf(target));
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
    const refused = verdict.rule === "target-characters" ? refusedCharacter(text) : null;
    const error = new Error(
      NAME + ": o launcher recusaria o endereço " + JSON.stringify(text) + " (" + verdict.rule +
        ": " + verdict.reason + (refused ? "; " + refused.sentence : "") + ")",
    );
    error.rule = verdict.rule;
    error.reason = verdict.reason;
    if (refused) {
      error.character = refused.character;
      error.index = refused.index;
    }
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

// The first character of the target that the characters rule refused: { character, index (in the
// text), sentence }, the sentence counting characters from 1.
function refusedCharacter(text) {
  const bytes = new TextEncoder().encode(wellFormed(text));
  const at = check.firstRefused(bytes);
  if (at >= bytes.length) return null;
  // The rule is read after the one on letters past ASCII, so the bytes before it are characters.
  const index = new TextDecoder().decode(bytes.subarray(0, at)).length;
  const character = String.fromCharCode(bytes[at]);
  const code = "U+" + ("000" + bytes[at].toString(16).toUpperCase()).slice(-4);
  let why = "";
  if (character === "%") why = ", que não começa um escape %XX";
  else if (character === "#") why = ", um segundo #";
  return {
    character,
    index,
    sentence:
      "o primeiro caractere recusado é " + JSON.stringify(character) + " (" + code + "), o " +
      (index + 1) + "º do endereço" + why,
  };
}

// A wait the site asked for, in milliseconds, or the default.
function checkedWait(waitMs) {
  if (waitMs === undefined) return DEFAULT_WAIT_MS;
  if (typeof waitMs !== "number") {
    throw new TypeError(NAME + ": waitMs deve ser um número de milissegundos, não " + kindOf(waitMs));
  }
  if (!(waitMs >= SHORTEST_WAIT_MS && waitMs <= LONGEST_WAIT_MS)) {
    throw new RangeError(
      NAME + ": waitMs deve ficar entre " + SHORTEST_WAIT_MS + " e " + LONGEST_WAIT_MS +
        " milissegundos, não " + waitMs,
    );
  }
  return waitMs;
}

// --- Opening the link ------------------------------------------------------------------------

// Opens the link, which the browser hands to the launcher, and calls onNotOpened when within
// waitMs the page neither lost the focus nor was hidden: nothing took over, so most likely no
// launcher is installed. Must run in a user gesture (a click), or browsers open nothing. Returns a
// function that stops the watch.
export function openLink(link, onNotOpened, waitMs) {
  const wait = checkedWait(waitMs);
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
  timer = setTimeout(() => {
    stop();
    onNotOpened();
  }, wait);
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

// --- The button ------------------------------------------------------------------------------

// Makes `element` (a button or a link) open the launcher on `target`, the game's address. After a
// click it says "Abrindo o jogo…" for the wait, and takes no other click meanwhile; when nothing
// took over within it, the install panel shows, with the downloads for the player's system first.
// A phone or tablet gets the panel at once, saying to play on a computer. options.downloads gives
// the downloads' addresses (keys windows, macos, deb, rpm, archive; any of them), each a text or
// { href, sha256 }; options.panelLink an element (a link or a button) whose click shows the panel;
// options.waitMs the wait, 500 to 10000 ms. A site's mistake in these throws a TypeError or a
// RangeError. A target the launcher would refuse is an error in the console, and a click then
// shows a short message after the button instead of opening anything.
// Returns { link: a promise of the checked link, showPanel() }.
export function playButton(element, target, options) {
  if (!element || typeof element.addEventListener !== "function") {
    throw new TypeError(NAME + ": playButton precisa do elemento do botão Jogar");
  }
  const settings = options || {};
  const text = targetText(target);
  const downloads = resolvedDownloads(settings.downloads);
  const waitMs = checkedWait(settings.waitMs);
  const panelLink = settings.panelLink;
  if (panelLink !== undefined && (!panelLink || typeof panelLink.addEventListener !== "function")) {
    throw new TypeError(NAME + ": options.panelLink deve ser o elemento que mostra o painel");
  }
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

  // To what had it before the panel, "Jogar" or the panel's link, or else to "Jogar".
  function giveFocusBack(before) {
    const back = before && before !== document.body && typeof before.focus === "function" ? before : element;
    back.focus();
  }
  let panel = null;
  function showPanel() {
    if (panel === null) panel = installPanel(system, downloads, play, giveFocusBack);
    panel.show();
  }

  // The button's own content, put back once the wait is over.
  let content = null;
  let openingTimer = 0;
  function setOpening(opening) {
    if (opening === (content !== null)) return;
    if (opening) {
      content = Array.prototype.slice.call(element.childNodes);
      element.textContent = TEXTS.opening;
      element.setAttribute("aria-busy", "true");
      element.classList.add(NAME + "-opening");
    } else {
      element.textContent = "";
      for (const node of content) element.appendChild(node);
      content = null;
      element.removeAttribute("aria-busy");
      element.classList.remove(NAME + "-opening");
    }
  }

  let message = null;
  function showRefusal() {
    console.error(refused);
    if (message !== null) return;
    message = make("p", "message", TEXTS.refused);
    message.setAttribute("role", "alert");
    element.insertAdjacentElement("afterend", message);
  }

  let stopWatch = null;
  function open(checkedLink) {
    if (stopWatch !== null) stopWatch();
    clearTimeout(openingTimer);
    // Back before the panel shows, so that the focus it gives back lands on "Jogar".
    openingTimer = setTimeout(() => setOpening(false), waitMs);
    stopWatch = openLink(checkedLink, showPanel, waitMs);
  }
  function play() {
    if (refused !== null) {
      showRefusal();
    } else if (system === "mobile") {
      showPanel();
    } else if (content === null) {
      setOpening(true);
      if (link !== null) {
        open(link);
      } else {
        // Still loading: the click still counts as the player's for a few seconds.
        checked.then(open, () => {
          setOpening(false);
          showRefusal();
        });
      }
    }
  }
  element.addEventListener("click", (event) => {
    event.preventDefault();
    play();
  });
  if (panelLink !== undefined) {
    panelLink.addEventListener("click", (event) => {
      event.preventDefault();
      showPanel();
    });
  }
  return { link: checked, showPanel };
}
