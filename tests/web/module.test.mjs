// The module's logic with the WebAssembly check loaded from the build: the links it makes, the
// errors it throws, when it decides nothing took over, and how it orders the downloads.
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, mock, test } from "node:test";

import { domain, jogar } from "./site_module.mjs";

const { checkLink, downloadsFor, linkForTarget, openLink, playButton, systemOf } = jogar;
const GAME = `https://${domain}/spacemap/preloader.swf`;
const LINK_START = "velquarin-local://launch?target=";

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

  test("refuses what is neither text nor a URL", () => {
    for (const target of [undefined, null, 42, { href: GAME }]) {
      assert.throws(() => linkForTarget(target), TypeError);
    }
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
    ];
    for (const [call, message] of cases) assert.throws(call, { name: "TypeError", message });
  });
});
