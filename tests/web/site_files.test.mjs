// The files a site serves, as the build staged them.
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

const site = process.env.VELQUARIN_WEB_SITE;
const domain = process.env.VELQUARIN_SERVICE_DOMAIN;
const LIMIT = 60 * 1024;

test("the module, its CSS and its WebAssembly file stay under 60 KiB together", (t) => {
  let total = 0;
  for (const name of ["velquarin-jogar.js", "velquarin-jogar.css", "velquarin-jogar.wasm"]) {
    const size = statSync(path.join(site, name)).size;
    t.diagnostic(`${name}: ${size} bytes`);
    total += size;
  }
  t.diagnostic(`together: ${total} bytes (${(total / 1024).toFixed(1)} KiB of ${LIMIT / 1024} KiB)`);
  assert.ok(total < LIMIT, `${total} bytes`);
});

test("the example page names the sample target on the build's service domain", () => {
  const page = readFileSync(path.join(site, "example", "index.html"), "utf8");
  assert.doesNotMatch(page, /@[A-Z_]+@/);
  assert.ok(page.includes(`"https://${domain}/spacemap/preloader.swf"`));
  assert.match(page, />Jogar</);
});
