// The files a site serves, as the build staged them, and what docs/site.md says of them.
import assert from "node:assert/strict";
import { readFileSync, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

const site = process.env.VELQUARIN_WEB_SITE;
const domain = process.env.VELQUARIN_SERVICE_DOMAIN;
const LIMIT = 60 * 1024;
const docs = readFileSync(new URL("../../docs/site.md", import.meta.url), "utf8");

// Every file beside the module: what a site copies into its folder.
function servedSizes() {
  const sizes = new Map();
  for (const name of readdirSync(site).sort()) {
    const file = path.join(site, name);
    if (statSync(file).isFile()) sizes.set(name, statSync(file).size);
  }
  return sizes;
}

const kib = (bytes) => Math.round(bytes / 1024);

test("the files a site serves stay under 60 KiB together", (t) => {
  let total = 0;
  for (const [name, size] of servedSizes()) {
    t.diagnostic(`${name}: ${size} bytes`);
    total += size;
  }
  t.diagnostic(`together: ${total} bytes (${(total / 1024).toFixed(1)} KiB of ${LIMIT / 1024} KiB)`);
  assert.ok(total < LIMIT, `${total} bytes`);
});

test("docs/site.md gives each file's size and their sum, rounded to whole KiB", () => {
  const paragraph = docs.slice(docs.indexOf("**Size.**"), docs.indexOf("\n\n", docs.indexOf("**Size.**")));
  assert.ok(paragraph.length > 0, "docs/site.md has no **Size.** paragraph");
  const text = paragraph.replace(/\s+/g, " ");
  const sizes = servedSizes();
  const documented = new Map(Array.from(text.matchAll(/`([^`]+)` (\d+) KiB/g), (m) => [m[1], Number(m[2])]));
  assert.deepEqual([...documented.keys()].sort(), [...sizes.keys()], "the files the paragraph names");
  const wrong = [];
  let total = 0;
  for (const [name, size] of sizes) {
    total += size;
    if (documented.get(name) !== kib(size)) wrong.push(`\`${name}\` ${kib(size)} KiB`);
  }
  const sum = text.match(/come to about (\d+) KiB/);
  assert.ok(sum, 'the paragraph gives no "come to about N KiB"');
  if (Number(sum[1]) !== kib(total)) wrong.push(`come to about ${kib(total)} KiB`);
  assert.deepEqual(wrong, [], `write in docs/site.md: ${wrong.join(", ")}`);
});

test("the example page names the sample target on the build's service domain", () => {
  const page = readFileSync(path.join(site, "example", "index.html"), "utf8");
  assert.doesNotMatch(page, /@[A-Z_]+@/);
  assert.ok(page.includes(`"https://${domain}/spacemap/preloader.swf"`));
  assert.match(page, />Jogar</);
  assert.match(page, /panelLink: document\.getElementById\("sem-inicializador"\)/);
  assert.match(page, /id="sem-inicializador">Ainda não tem o Inicializador Velquarin\?</);
});
