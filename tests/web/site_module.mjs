// The site's module as the build staged it, loaded in Node as a page loads it: its fetch of the
// WebAssembly file beside it is answered from the file system.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { pathToFileURL } from "node:url";

export const site = process.env.VELQUARIN_WEB_SITE;
export const domain = process.env.VELQUARIN_SERVICE_DOMAIN;
if (!site || !domain) {
  throw new Error("run me with VELQUARIN_WEB_SITE (the built site folder) and VELQUARIN_SERVICE_DOMAIN");
}

globalThis.fetch = async (url) =>
  new Response(await readFile(new URL(url)), { headers: { "Content-Type": "application/wasm" } });

export const jogar = await import(pathToFileURL(path.join(site, "velquarin-jogar.js")).href);
await jogar.ready;
