// The module's logic with the WebAssembly check loaded from the build: the links it makes, the
// errors it throws, when it decides nothing took over, and how it orders the downloads.
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, mock, test } from "node:test";

import { installPage } from "./fake_dom.mjs";
import { domain, jogar } from "./site_module.mjs";

const { checkLink, downloadsFor, linkForTarget, openLink, playButton, systemOf } = jogar;
const GAME = `https://${domain}/spacemap/preloader.swf`;
const LINK_START = "velquarin-local://launch?target=";
const HEX = "0123456789abcdef".repeat(4);

describe("linkForTarget", () => {
  test("escapes the whole target, so the launcher hands exactly it on", () => {
    const targets = [
      GAME,
      `${GAME}?lang=pt-BR&sala=3`, // & would end the target item unescaped
      `${GAME}#inicio`, // # would end the link's query
      `${GAME}?sid=a%2Bb%3D&x=%2541`, // escapes of the target's own stay escapes
      `${GAME}?q='a'(b)*!~`, // left as they are by encodeURIComponent
      `https://www.${domain}${"/spacemap/preloader.swf"}`,
      `https://${domain}:443/spacemap/preloader.swf`,
      `HTTPS://${domain.toUpperCase()}/spacemap/preloader.swf`,
      "http://localhost:8080/spacemap/preloader.swf?a=1&b=2",
      "http://192.168.0.10:81/spacemap/preloader.swf",
      "http://impressora.local/spacemap/preloader.swf",
    ];
    for (const target of targets) {
      const link = linkForTarget(target);
      assert.equal(link, LINK_START + encodeURIComponent(target));
      assert.equal(checkLink(link).target, target, link);
    }
  });

  test("takes a URL object for its address", () => {
    const url = new URL(`${GAME}?lang=pt-BR`);
    assert.equal(linkForTarget(url), LINK_START + encodeURIComponent(url.href));
  });

  test("throws an Error naming the rule the launcher would refuse the target by", () => {
    const cases = [
      [`${GAME}?nome=joão`, "target-not-ascii"],
      [`${GAME}?nome=\ud800`, "target-not-ascii"], // a lone surrogate, which encodeURIComponent refuses
      [`${GAME}?a=b c`, "target-characters"],
      [`${GAME}?a=\u0000`, "target-characters"],
      [`http://${domain}/spacemap/preloader.swf`, "target-host"],
      [`https://evil.example/spacemap/preloader.swf`, "target-host"],
      [`https://www.${domain}.evil.example/spacemap/preloader.swf`, "target-host"],
      [`https://${domain}:8443/spacemap/preloader.swf`, "target-port"],
      [`https://${domain}/spacemap/outro.swf`, "target-path"],
      [`https://${domain}/spacemap%2Fpreloader.swf`, "target-path"],
      [`https://jogador@${domain}/spacemap/preloader.swf`, "target-userinfo"],
      [`ftp://${domain}/spacemap/preloader.swf`, "target-scheme"],
      [`//${domain}/spacemap/preloader.swf`, "target-scheme"],
      [`${GAME}?pad=${"a".repeat(8192)}`, "target-too-long"],
      ["", "target-empty"],
    ];
    for (const [target, rule] of cases) {
      assert.throws(
        () => linkForTarget(target),
        (error) => {
          assert.ok(error instanceof Error && !(error instanceof TypeError), `${target}: ${error}`);
          assert.equal(error.rule, rule, target);
          assert.match(error.message, new RegExp(`\\(${rule}: `));
          assert.ok(error.reason.length > 0, target);
          return true;
        },
      );
    }
  });

  test("gives the launcher's own sentence for a rule", () => {
    assert.throws(
      () => linkForTarget(`https://${domain}/outro.swf`),
      { rule: "target-path", reason: "o caminho do endereço do jogo não é /spacemap/preloader.swf" },
    );
    // The service domain is the build's, in the sentence as in the check.
    assert.throws(() => linkForTarget("https://evil.example/spacemap/preloader.swf"), (error) =>
      error.reason.includes(`https só em ${domain} e www.${domain}`),
    );
  });

  test("names the first character that the characters rule refused", () => {
    const at = (target, part) => target.indexOf(part);
    const cases = [
      [`${GAME}?a=b c`, " ", " "],
      [`${GAME}?nome="x"`, '"', '"'],
      [`${GAME}?a=1|2&b=<`, "|", "|"],
      [`${GAME}?a=\\`, "\\", "\\"],
      [`${GAME}?a=\u0001`, "\u0001", "\u0001"],
      [`${GAME}?a=%41%zz`, "%", "%zz"], // the escape without hex digits, not the good one before it
      [`${GAME}?a=%4`, "%", "%4"], // cut short by the end
      [`${GAME}#a#b`, "#", "#b"], // the second #
      [`https://${domain} /spacemap/preloader.swf`, " ", " "], // where the host ends
    ];
    for (const [target, character, part] of cases) {
      assert.throws(
        () => linkForTarget(target),
        (error) => {
          assert.equal(error.rule, "target-characters", target);
          assert.equal(error.character, character, target);
          assert.equal(error.index, at(target, part), target);
          const code = `U+${character.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}`;
          const named = `${JSON.stringify(character)} (${code}), o ${error.index + 1}º`;
          assert.ok(error.message.includes(named), error.message);
          return true;
        },
      );
    }
    // Another rule names no character.
    assert.throws(() => linkForTarget(`https://${domain}/outro.swf`), (error) => !("character" in error));
  });

  test("refuses what is neither text nor a URL", () => {
    for (const target of [undefined, null, 42, { href: GAME }]) {
      assert.throws(() => linkForTarget(target), TypeError);
    }
  });

  test("checkLink takes text or bytes, and throws a TypeError for anything else", () => {
    const link = LINK_START + encodeURIComponent(GAME);
    assert.equal(checkLink(new TextEncoder().encode(link)).target, GAME);
    for (const nothing of [undefined, null]) {
      assert.throws(() => checkLink(nothing), { name: "TypeError", message: /checkLink precisa do link/ });
    }
    const others = [
      [42, /não number/],
      [{ href: link }, /não Object/],
      [[link], /não Array/],
      [new TextEncoder().encode(link).buffer, /não ArrayBuffer/],
      [new URL(link), /não URL/],
    ];
    for (const [value, message] of others) assert.throws(() => checkLink(value), { name: "TypeError", message });
  });

  test("warns about a link longer than Chromium on Windows hands on, which the launcher takes", (t) => {
    const warn = t.mock.method(console, "warn", () => {});
    linkForTarget(`${GAME}?pad=${"a".repeat(1900)}`);
    assert.equal(warn.mock.callCount(), 0);
    const link = linkForTarget(`${GAME}?pad=${"a".repeat(2000)}`);
    assert.equal(warn.mock.callCount(), 1);
    assert.match(warn.mock.calls[0].arguments[0], new RegExp(`${link.length} caracteres`));
  });
});

// A clock of the test's own in place of setTimeout (Node 18's test runner has no mock timers).
function manualClock() {
  let now = 0;
  let timers = [];
  return {
    setTimeout(callback, ms) {
      const timer = { at: now + ms, callback };
      timers.push(timer);
      return timer;
    },
    clearTimeout(timer) {
      timers = timers.filter((t) => t !== timer);
    },
    tick(ms) {
      now += ms;
      for (const timer of timers.filter((t) => t.at <= now)) {
        timers = timers.filter((t) => t !== timer);
        timer.callback();
      }
    },
  };
}

describe("openLink", () => {
  let win;
  let doc;
  let clock;
  const saved = { setTimeout, clearTimeout };
  beforeEach(() => {
    clock = manualClock();
    globalThis.setTimeout = clock.setTimeout;
    globalThis.clearTimeout = clock.clearTimeout;
    win = Object.assign(new EventTarget(), { location: { href: "http://127.0.0.1/" } });
    doc = Object.assign(new EventTarget(), { visibilityState: "visible" });
    globalThis.window = win;
    globalThis.document = doc;
  });
  afterEach(() => {
    Object.assign(globalThis, saved);
    delete globalThis.window;
    delete globalThis.document;
  });

  const hidden = () => {
    doc.visibilityState = "hidden";
    doc.dispatchEvent(new Event("visibilitychange"));
  };
  const shown = () => {
    doc.visibilityState = "visible";
    doc.dispatchEvent(new Event("visibilitychange"));
  };
  const cases = [
    { why: "nothing happens", sign: null, opened: false },
    { why: "the page loses the focus", sign: () => win.dispatchEvent(new Event("blur")), opened: true },
    { why: "the page is hidden", sign: hidden, opened: true },
    { why: "the page is left", sign: () => win.dispatchEvent(new Event("pagehide")), opened: true },
    { why: "the page only becomes visible", sign: shown, opened: false },
  ];
  for (const { why, sign, opened } of cases) {
    test(`${opened ? "takes it as opened" : "calls back after 2.5 s"} when ${why}`, () => {
      const notOpened = mock.fn();
      openLink("velquarin-local://launch?target=x", notOpened);
      assert.equal(win.location.href, "velquarin-local://launch?target=x");
      clock.tick(1000);
      if (sign) sign();
      clock.tick(1499);
      assert.equal(notOpened.mock.callCount(), 0);
      clock.tick(1);
      assert.equal(notOpened.mock.callCount(), opened ? 0 : 1);
      // A sign after the wait changes nothing, and the wait is over.
      win.dispatchEvent(new Event("blur"));
      clock.tick(10_000);
      assert.equal(notOpened.mock.callCount(), opened ? 0 : 1);
    });
  }

  test("takes a wait of 500 to 10000 ms, and nothing else", () => {
    for (const waitMs of [500, 10_000, 2500.5]) {
      const notOpened = mock.fn();
      openLink("velquarin-local://a", notOpened, waitMs);
      clock.tick(waitMs);
      assert.equal(notOpened.mock.callCount(), 1, String(waitMs));
    }
    const refused = [
      ["2500", TypeError],
      [null, TypeError],
      [NaN, RangeError],
      [Infinity, RangeError],
      [499, RangeError],
      [10_001, RangeError],
      [-2500, RangeError],
      [0, RangeError],
    ];
    for (const [waitMs, kind] of refused) {
      win.location.href = "http://127.0.0.1/";
      assert.throws(() => openLink("velquarin-local://a", () => {}, waitMs), kind, String(waitMs));
      assert.equal(win.location.href, "http://127.0.0.1/", "opened despite the wait " + String(waitMs));
    }
  });

  test("waits as long as asked, and not at all once stopped", () => {
    const notOpened = mock.fn();
    openLink("velquarin-local://a", notOpened, 5000);
    clock.tick(4999);
    assert.equal(notOpened.mock.callCount(), 0);
    clock.tick(1);
    assert.equal(notOpened.mock.callCount(), 1);

    const stopped = mock.fn();
    openLink("velquarin-local://b", stopped)();
    clock.tick(10_000);
    assert.equal(stopped.mock.callCount(), 0);
  });
});

describe("the player's system", () => {
  const windowsChrome =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
  const cases = [
    [{ userAgent: windowsChrome, userAgentData: { platform: "Windows", mobile: false } }, "windows"],
    [{ userAgent: "Mozilla/5.0 (Windows NT 6.1; rv:115.0) Gecko/20100101 Firefox/115.0", platform: "Win32" }, "windows"],
    [{ userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_13_6) Safari/605.1.15", platform: "MacIntel", maxTouchPoints: 0 }, "macos"],
    [{ userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) Safari/605.1.15", platform: "MacIntel", maxTouchPoints: 5 }, "mobile"], // an iPad
    [{ userAgent: "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", platform: "iPhone" }, "mobile"],
    [{ userAgent: "Mozilla/5.0 (Linux; Android 13; Pixel 7) Chrome/120.0 Mobile", userAgentData: { platform: "Android", mobile: true } }, "mobile"],
    [{ userAgent: "Mozilla/5.0 (Android 13; Mobile; rv:120.0) Gecko/120.0 Firefox/120.0", platform: "Linux armv8l" }, "mobile"],
    [{ userAgent: "Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0", platform: "Linux x86_64" }, "linux"],
    [{ userAgent: "Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0", userAgentData: { platform: "Linux", mobile: false } }, "linux"],
    [{ userAgent: "Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) Chrome/120.0", userAgentData: { platform: "Chrome OS", mobile: false } }, "other"],
    [{ userAgent: "Mozilla/5.0 (X11; FreeBSD amd64; rv:120.0) Gecko/20100101 Firefox/120.0", platform: "FreeBSD amd64" }, "other"],
  ];
  test("is read from the navigator", () => {
    for (const [nav, system] of cases) assert.equal(systemOf(nav), system, nav.userAgent);
  });

  test("puts its downloads first, in a fixed order, and the others after", () => {
    const all = { archive: "a", rpm: "r", macos: "m", deb: "d", windows: "w" };
    const keys = ({ first, others }) => [first.map((d) => d.key), others.map((d) => d.key)];
    assert.deepEqual(keys(downloadsFor("linux", all)), [["deb", "rpm", "archive"], ["windows", "macos"]]);
    assert.deepEqual(keys(downloadsFor("windows", all)), [["windows"], ["macos", "deb", "rpm", "archive"]]);
    assert.deepEqual(keys(downloadsFor("macos", all)), [["macos"], ["windows", "deb", "rpm", "archive"]]);
    assert.deepEqual(keys(downloadsFor("mobile", all)), [[], ["windows", "macos", "deb", "rpm", "archive"]]);
    assert.deepEqual(keys(downloadsFor("macos", { windows: "w", deb: "d" })), [[], ["windows", "deb"]]);
    assert.equal(downloadsFor("linux", all).first[0].href, "d");
    const withSum = downloadsFor("windows", { windows: { href: "w", sha256: HEX }, deb: "d" });
    assert.deepEqual(withSum.first, [{ key: "windows", label: "Baixar para Windows", href: "w", sha256: HEX }]);
    assert.equal("sha256" in withSum.others[0], false);
  });
});

describe("playButton", () => {
  const button = new EventTarget();
  test("throws a TypeError for a site's mistake in its arguments, before anything is wired", () => {
    const cases = [
      [() => playButton(null, GAME, { downloads: { windows: "https://x/s.exe" } }), /elemento/],
      [() => playButton(button, GAME), /options\.downloads/],
      [() => playButton(button, GAME, { downloads: {} }), /nenhum endereço/],
      [() => playButton(button, GAME, { downloads: { window: "https://x/s.exe" } }), /downloads\.window não existe/],
      [() => playButton(button, GAME, { downloads: { deb: "javascript:alert(1)" } }), /não é um endereço http/],
      [() => playButton(button, 42, { downloads: { deb: "https://x/a.deb" } }), /texto ou uma URL/],
      [() => playButton(button, GAME, { downloads: { deb: { href: "https://x/a.deb", sha256: "abc" } } }), /deb\.sha256 não é um SHA-256/],
      [() => playButton(button, GAME, { downloads: { deb: { href: "https://x/a.deb", sha256: `${HEX.slice(1)}g` } } }), /SHA-256/],
      [() => playButton(button, GAME, { downloads: { deb: "https://x/a.deb" }, waitMs: "3000" }), /waitMs/],
      [() => playButton(button, GAME, { downloads: { deb: "https://x/a.deb" }, panelLink: "#sem" }), /panelLink/],
      [() => playButton(button, GAME, { downloads: { deb: "https://x/a.deb" }, panelLink: null }), /panelLink/],
    ];
    for (const [call, message] of cases) assert.throws(call, { name: "TypeError", message });
    for (const waitMs of [NaN, 100, 60_000]) {
      assert.throws(() => playButton(button, GAME, { downloads: { deb: "https://x/a.deb" }, waitMs }), {
        name: "RangeError",
        message: /waitMs deve ficar entre 500 e 10000/,
      });
    }
  });
});

describe("playButton on a page", () => {
  let page;
  let remove;
  let clock;
  const saved = { setTimeout, clearTimeout };
  beforeEach(() => {
    clock = manualClock();
    globalThis.setTimeout = clock.setTimeout;
    globalThis.clearTimeout = clock.clearTimeout;
    ({ page, remove } = installPage());
  });
  afterEach(() => {
    Object.assign(globalThis, saved);
    remove();
  });
  const downloads = { deb: "/baixar/a.deb", windows: "https://x.example/s.exe" };
  const openDialog = () => page.body.querySelectorAll("dialog").find((d) => d.open) || null;

  test('says "Abrindo o jogo…" for the wait, takes no second click meanwhile, then returns', async () => {
    const button = page.element("button");
    const icon = page.document.createElement("span");
    button.append(icon, "Jogar");
    const content = [...button.childNodes];
    const link = await playButton(button, GAME, { downloads, waitMs: 1000 }).link;

    button.click();
    assert.equal(page.window.location.href, link);
    assert.equal(button.textContent, "Abrindo o jogo…");
    assert.equal(button.getAttribute("aria-busy"), "true");
    page.window.location.href = "about:blank";
    button.click(); // the second click of a double click
    assert.equal(page.window.location.href, "about:blank");
    clock.tick(999);
    assert.equal(button.textContent, "Abrindo o jogo…");
    assert.equal(openDialog(), null);
    clock.tick(1);
    assert.deepEqual(button.childNodes, content, "the button's own content, put back");
    assert.equal(button.getAttribute("aria-busy"), null);
    assert.ok(openDialog(), "no panel after the wait");

    // "Já instalei — tentar de novo" opens the link again, and the button waits again.
    openDialog().querySelector(".velquarin-jogar-retry").click();
    assert.equal(openDialog(), null);
    assert.equal(page.window.location.href, link);
    assert.equal(button.textContent, "Abrindo o jogo…");
  });

  test("returns after the wait with no panel when the page lost the focus", async () => {
    const button = page.element("button", "Jogar");
    await playButton(button, GAME, { downloads }).link;
    button.click();
    clock.tick(100);
    page.window.dispatchEvent(new Event("blur"));
    clock.tick(2399);
    assert.equal(button.textContent, "Abrindo o jogo…");
    clock.tick(1);
    assert.equal(button.textContent, "Jogar");
    assert.equal(openDialog(), null);
  });

  test("shows a message after the button, and opens nothing, for a target the launcher refuses", async (t) => {
    const error = t.mock.method(console, "error", () => {});
    const button = page.element("button", "Jogar");
    const after = page.element("p", "depois");
    const jogar = playButton(button, "https://evil.example/spacemap/preloader.swf", { downloads });
    await assert.rejects(jogar.link, { rule: "target-host" });
    assert.equal(error.mock.callCount(), 1);
    assert.equal(page.body.querySelector(".velquarin-jogar-message"), null, "a message before any click");

    button.click();
    button.click();
    const messages = page.body.querySelectorAll(".velquarin-jogar-message");
    assert.equal(messages.length, 1);
    assert.equal(button.nextSibling, messages[0]);
    assert.equal(messages[0].nextSibling, after);
    assert.equal(messages[0].getAttribute("role"), "alert");
    assert.match(messages[0].textContent, /não é aceito pelo Inicializador Velquarin\. Avise o suporte do site\.$/);
    assert.equal(error.mock.callCount(), 3, "the console error at every click");
    assert.equal(page.window.location.href, page.document.baseURI);
    assert.equal(button.textContent, "Jogar");
  });

  test("opens the panel from options.panelLink, with a download's SHA-256 behind a summary", async () => {
    const button = page.element("button", "Jogar");
    const panelLink = page.element("a", "Ainda não tem o Inicializador Velquarin?");
    const deb = { href: "/baixar/a.deb", sha256: HEX.toUpperCase() };
    await playButton(button, GAME, { downloads: { deb, windows: downloads.windows }, panelLink }).link;
    const click = new Event("click", { cancelable: true });
    panelLink.focus();
    panelLink.dispatchEvent(click);
    assert.ok(click.defaultPrevented, "the link followed");
    assert.equal(page.window.location.href, page.document.baseURI, "the launcher opened");
    const dialog = openDialog();
    assert.ok(dialog);
    const [debItem, windowsItem] = dialog.querySelectorAll("li");
    assert.equal(debItem.querySelector("a").href, "https://site.example/baixar/a.deb");
    const checksum = debItem.querySelector(".velquarin-jogar-checksum");
    assert.equal(checksum.tagName, "DETAILS");
    assert.equal(checksum.hasAttribute("open"), false, "shown before it is asked for");
    assert.equal(checksum.querySelector("summary").textContent, "Código de verificação (SHA-256)");
    assert.equal(checksum.querySelector("code").textContent, HEX);
    assert.equal(windowsItem.querySelector(".velquarin-jogar-checksum"), null);
    assert.equal(page.document.activeElement, debItem.querySelector("a"));

    dialog.querySelector(".velquarin-jogar-close").click();
    assert.equal(openDialog(), null);
    assert.equal(page.document.activeElement, panelLink, "the focus given back to where it was");
  });

  test("on a phone shows at once where to play, with neither downloads nor a retry", async () => {
    remove();
    ({ page, remove } = installPage({ phone: true }));
    const button = page.element("button", "Jogar");
    await playButton(button, GAME, { downloads }).link;
    button.click();
    assert.equal(page.window.location.href, page.document.baseURI, "opened a link no phone handles");
    assert.equal(button.textContent, "Jogar");
    const dialog = openDialog();
    assert.ok(dialog);
    assert.equal(dialog.querySelector("h2").textContent, "Para jogar, use um computador");
    assert.equal(
      dialog.querySelector("p").textContent,
      "O jogo roda em computadores com Windows, macOS ou Linux: abra esta página num computador para jogar.",
    );
    assert.equal(dialog.querySelectorAll("a").length, 0);
    assert.deepEqual(dialog.querySelectorAll("button").map((b) => b.textContent), ["Fechar"]);
    assert.equal(page.document.activeElement.textContent, "Fechar");
  });
});
