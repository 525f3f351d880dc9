// The WebAssembly check against the native validator: the validator's own tests and the oracle's
// (its tables, the fuzzer's seeds and the seeded random links) run natively with their verdicts
// logged, then every link they judged is judged again through the site's module.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { jogar } from "./site_module.mjs";

// The records verdict_log.cpp writes: link, target and rule name, each a 32-bit little-endian
// length and its bytes, then 1 for an accepted link.
function* verdicts(log) {
  let at = 0;
  const text = () => {
    const length = log.readUInt32LE(at);
    const bytes = log.subarray(at + 4, at + 4 + length);
    at += 4 + length;
    return bytes;
  };
  while (at < log.length) {
    const link = text();
    const target = text();
    const rule = text().toString("latin1");
    yield { link, target, rule, accepted: log[at++] === 1 };
  }
}

function nativeVerdicts(programs) {
  const folder = mkdtempSync(path.join(tmpdir(), "velquarin-agreement-"));
  try {
    const log = path.join(folder, "verdicts");
    for (const program of programs) {
      const run = spawnSync(program, [], {
        env: { ...process.env, VELQUARIN_VERDICT_LOG: log },
        encoding: "utf8",
        maxBuffer: 64 << 20,
      });
      assert.equal(run.status, 0, `${program} failed:\n${run.stdout.slice(-4000)}${run.stderr}`);
    }
    return readFileSync(log);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const printable = (bytes) => {
  const text = JSON.stringify(bytes.subarray(0, 200).toString("latin1"));
  return bytes.length > 200 ? `${text}… (${bytes.length} bytes)` : text;
};

test("the WebAssembly verdict, target and rule are the native validator's for every link the tests judge", (t) => {
  // The oracle's tests, with their random links, run on the build's own setting only; the other
  // VELQUARIN_LOCAL_TARGETS is held to the validator's tables alone.
  const oracle = process.env.VELQUARIN_ORACLE_TESTS;
  const programs = [process.env.VELQUARIN_VALIDATION_TESTS, oracle].filter(Boolean);
  assert.ok(process.env.VELQUARIN_VALIDATION_TESTS, "VELQUARIN_VALIDATION_TESTS names the validator's tests");

  const seen = new Set();
  const faults = [];
  let accepted = 0;
  let longest = 0;
  for (const native of verdicts(nativeVerdicts(programs))) {
    const key = native.link.toString("latin1");
    if (seen.has(key)) continue;
    seen.add(key);
    if (native.accepted) accepted++;
    longest = Math.max(longest, native.link.length);

    const web = jogar.checkLink(new Uint8Array(native.link));
    const webTarget = Buffer.from(web.target, "utf8");
    if (web.accepted !== native.accepted || !webTarget.equals(native.target) || web.rule !== native.rule) {
      faults.push(
        `${printable(native.link)}\n    native: ${native.accepted} ${native.rule} ${printable(native.target)}` +
          `\n    web:    ${web.accepted} ${web.rule} ${printable(webTarget)}`,
      );
      if (faults.length >= 10) break;
    }
  }
  assert.deepEqual(faults, []);
  t.diagnostic(`${seen.size} links, ${accepted} accepted, the longest ${longest} bytes`);

  // Enough of each verdict to mean something, and the huge inputs, which grow the module's memory.
  const least = oracle ? 1000 : 20;
  assert.ok(seen.size > 10 * least, `${seen.size} links`);
  assert.ok(accepted > least && seen.size - accepted > least, `${accepted} of ${seen.size} accepted`);
  assert.ok(longest > 1 << 20, `longest link: ${longest} bytes`);
});
