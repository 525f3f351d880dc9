// The install panel of velquarin-jogar.js, and the site's downloads it offers: the player's system
// first, each with its SHA-256 when the site gives one. velquarin-jogar.css styles it.
// Written for old browsers too, as velquarin-jogar.js is.

export const NAME = "velquarin-jogar";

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
  mobileTitle: "Para jogar, use um computador",
  mobile:
    "O jogo roda em computadores com Windows, macOS ou Linux: abra esta página num computador " +
    "para jogar.",
  others: "Outros sistemas",
  checksum: "Código de verificação (SHA-256)",
  after: "Depois de instalar, volte a esta página.",
  retry: "Já instalei — tentar de novo",
  close: "Fechar",
};

// --- The downloads ---------------------------------------------------------------------------

// One download as the site gave it: an address (text or URL), or { href, sha256 }.
function resolvedDownload(key, given, base) {
  const entry = given !== null && typeof given === "object" && !(given instanceof URL) ? given : { href: given };
  const url = new URL(String(entry.href), base);
  if (url.protocol !== "https:" && url.protocol !== "http:") {
    throw new TypeError(NAME + ": options.downloads." + key + " não é um endereço http(s): " + url);
  }
  const resolved = { href: url.href };
  if (entry.sha256 !== undefined) {
    if (typeof entry.sha256 !== "string" || !/^[0-9a-fA-F]{64}$/.test(entry.sha256)) {
      throw new TypeError(
        NAME + ": options.downloads." + key + ".sha256 não é um SHA-256 (64 dígitos hexadecimais, " +
          "como os de SHA256SUMS)",
      );
    }
    resolved.sha256 = entry.sha256.toLowerCase();
  }
  return resolved;
}

// The site's downloads, checked: { key: { href, sha256 } } with absolute addresses. Throws a
// TypeError for a site's mistake.
export function resolvedDownloads(downloads) {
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
    resolved[key] = resolvedDownload(key, downloads[key], base);
  }
  if (Object.keys(resolved).length === 0) {
    throw new TypeError(NAME + ": options.downloads não tem nenhum endereço");
  }
  return resolved;
}

// The downloads the site gave (addresses, or { href, sha256 }), those for the player's system
// first: { first, others }, each a list of { key, label, href } in a fixed order, with `sha256`
// where the site gave one.
export function downloadsFor(system, downloads) {
  const given = DOWNLOADS.filter((d) => downloads[d.key] !== undefined).map((d) => {
    const value = downloads[d.key];
    const entry = { key: d.key, label: d.label, href: value };
    if (value !== null && typeof value === "object" && value.href !== undefined) {
      entry.href = value.href;
      if (value.sha256 !== undefined) entry.sha256 = value.sha256;
    }
    return { system: d.system, entry };
  });
  return {
    first: given.filter((d) => d.system === system).map((d) => d.entry),
    others: given.filter((d) => d.system !== system).map((d) => d.entry),
  };
}

// --- The panel -------------------------------------------------------------------------------

let panels = 0;

export function make(tag, className, text) {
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
    // Shown on request: most players never compare it, and 64 digits would crowd the panel.
    if (entry.sha256) {
      const checksum = make("details", "checksum");
      checksum.append(make("summary", "", TEXTS.checksum), make("code", "", entry.sha256));
      item.appendChild(checksum);
    }
    list.appendChild(item);
  }
  return list;
}

// The downloads and the retry; a phone or tablet runs neither the launcher nor the projector, so
// it gets neither, only where to play.
function panelBody(dialog, system, downloads, actions, retry) {
  if (system === "mobile") {
    dialog.appendChild(make("p", "note", TEXTS.mobile));
    return;
  }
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
  actions.appendChild(retry);
}

// A dialog element, modal where the browser has showModal (Safari from 15.4), else shown in place
// with the same roles, focus and Escape. onClosed gets the element that had the focus before it
// showed. Returns { show(), hide() }.
export function installPanel(system, downloads, onRetry, onClosed) {
  const id = NAME + "-" + ++panels;
  const dialog = make("dialog", "panel");
  dialog.setAttribute("aria-labelledby", id + "-title");
  const title = make("h2", "title", system === "mobile" ? TEXTS.mobileTitle : TEXTS.title);
  title.id = id + "-title";
  dialog.appendChild(title);
  if (system !== "mobile") {
    const intro = make("p", "intro", TEXTS.intro);
    intro.id = id + "-intro";
    dialog.setAttribute("aria-describedby", intro.id);
    dialog.appendChild(intro);
  }

  const actions = make("div", "actions");
  const retry = make("button", "retry", TEXTS.retry);
  const close = make("button", "close", TEXTS.close);
  retry.type = "button";
  close.type = "button";
  panelBody(dialog, system, downloads, actions, retry);
  actions.appendChild(close);
  dialog.appendChild(actions);

  const modal = typeof dialog.showModal === "function";
  if (!modal) {
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.classList.add(NAME + "-inline");
  }
  let shown = false;
  let focusBefore = null;
  function hide() {
    if (!shown) return;
    shown = false;
    if (modal) {
      if (dialog.open) dialog.close();
    } else {
      dialog.removeAttribute("open");
      document.removeEventListener("keydown", onKey, true);
    }
    onClosed(focusBefore);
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
      focusBefore = document.activeElement;
      if (modal) {
        dialog.showModal();
      } else {
        dialog.setAttribute("open", "");
        document.addEventListener("keydown", onKey, true);
      }
      (dialog.querySelector("a") || actions.querySelector("button")).focus();
    },
    hide,
  };
}
