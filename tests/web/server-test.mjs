// The static server of scripts/web (scripts/lib/serve.mjs), on a small
// folder of its own: what it answers, what it refuses, and how it ends
// when it cannot listen.
//
//   node server-test.mjs --list | node server-test.mjs CASE
//
// Exit 0 is a pass, 1 a failure.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer, request } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, brotliCompressSync, gunzipSync, gzipSync } from "node:zlib";
import { caseToRun, fail } from "./cases.mjs";

const caseName = process.argv[2];
const serveScript = join(dirname(fileURLToPath(import.meta.url)), "../../scripts/lib/serve.mjs");


// The folder served: a page, a program file, and beside the folder a
// secret that links inside it point at.
let work, folder;
const program = Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]);
function makeFolder() {
  work = mkdtempSync(join(tmpdir(), "colour-bands-serve-"));
  folder = join(work, "site");
  mkdirSync(join(folder, "inner"), { recursive: true });
  writeFileSync(join(folder, "index.html"), "<p>the page</p>\n");
  writeFileSync(join(folder, "page.js"), "console.log(1);\n");
  writeFileSync(join(folder, "page.js.gz"), gzipSync("console.log(1);\n"));
  writeFileSync(join(folder, "program.wasm"), program);
  writeFileSync(join(folder, "program.wasm.br"), brotliCompressSync(program));
  writeFileSync(join(folder, "program.wasm.gz"), gzipSync(program));
  writeFileSync(join(work, "secret.txt"), "not for the web\n");
  mkdirSync(join(work, "secrets"));
  writeFileSync(join(work, "secrets", "key.txt"), "not for the web either\n");
  symlinkSync(join(work, "secret.txt"), join(folder, "linked.txt"));
  symlinkSync(join(work, "secrets"), join(folder, "linked-folder"));
  symlinkSync(join(folder, "index.html"), join(folder, "inner", "page.html"));
}

// One request, its path sent exactly as given: status, headers and body
// (as text, and as the bytes that came).
function ask(port, method, path, headers = {}) {
  return new Promise((done, failed) => {
    const asking = request({ host: "127.0.0.1", port, method, path, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => done({ status: response.statusCode, headers: response.headers,
                                      bytes: Buffer.concat(chunks), body: Buffer.concat(chunks).toString() }));
    });
    asking.on("error", failed);
    asking.end();
  });
}

async function expectStatus(port, method, path, status) {
  const answer = await ask(port, method, path);
  console.log(`${method} ${path}: ${answer.status}`);
  if (answer.status !== status)
    fail(`${method} ${path} got ${answer.status}, not ${status}`);
  return answer;
}

// The command-line server on PORT: its status and its standard error.
function serveOnPort(port) {
  const run = spawnSync(process.execPath, [serveScript, folder, port], { encoding: "utf8", timeout: 10000 });
  console.log(`port ${port}: status ${run.status}, "${run.stderr.trim()}"`);
  return run;
}

const cases = {
  async malformed_path_then_more(port) {
    for (const path of ["/%", "/%ff", "/%E0%A4%A"])
      await expectStatus(port, "GET", path, 400);
    const page = await expectStatus(port, "GET", "/", 200);
    if (page.body !== "<p>the page</p>\n")
      fail("the page after the malformed requests is not the page");
  },
  async only_get_and_head(port) {
    for (const method of ["POST", "PUT", "DELETE", "PATCH", "OPTIONS"]) {
      const answer = await expectStatus(port, method, "/index.html", 405);
      if (answer.headers.allow !== "GET, HEAD")
        fail(`${method} was not told that GET and HEAD are allowed`);
    }
    const head = await expectStatus(port, "HEAD", "/index.html", 200);
    if (head.headers["content-length"] !== "16" || head.body !== "")
      fail(`HEAD gave length ${head.headers["content-length"]} and a body of ${head.body.length}`);
  },
  async types_and_lengths(port) {
    const program = await expectStatus(port, "GET", "/program.wasm", 200);
    if (program.headers["content-type"] !== "application/wasm" || program.headers["content-length"] !== "8")
      fail(`the program file came as ${program.headers["content-type"]}, ${program.headers["content-length"]} bytes`);
    const page = await expectStatus(port, "GET", "/", 200);
    if (!page.headers["content-type"].startsWith("text/html") || page.headers["content-length"] !== "16")
      fail(`the page came as ${page.headers["content-type"]}, ${page.headers["content-length"]} bytes`);
  },
  async compressed_when_asked(port) {
    // The program file in the form the browser takes, brotli first, with
    // its own type; as it is to one that asks for neither.
    const unpack = { br: brotliDecompressSync, gzip: gunzipSync, none: (bytes) => bytes };
    for (const [asked, coding] of [["gzip, deflate, br", "br"], ["gzip", "gzip"], ["br;q=0, gzip", "gzip"],
                                   ["", "none"], ["identity", "none"]]) {
      const answer = await ask(port, "GET", "/program.wasm", asked ? { "Accept-Encoding": asked } : {});
      const encoding = answer.headers["content-encoding"] || "none";
      console.log(`Accept-Encoding "${asked}": ${answer.status}, ${encoding}, ${answer.headers["content-type"]}`);
      if (answer.status !== 200 || encoding !== coding || answer.headers["content-type"] !== "application/wasm")
        fail(`asked for "${asked}", got ${answer.status} ${encoding} ${answer.headers["content-type"]}`);
      if (!unpack[coding](answer.bytes).equals(program))
        fail(`the ${coding} form is not the program file`);
      if (answer.headers.vary !== "Accept-Encoding")
        fail("the answer does not say it varies with Accept-Encoding");
    }
    // A file with no compressed form beside it goes as it is.
    const page = await ask(port, "GET", "/", { "Accept-Encoding": "br, gzip" });
    if (page.headers["content-encoding"] || page.body !== "<p>the page</p>\n")
      fail("the page, which has no compressed form, was not sent as it is");
  },
  async leading_slashes_are_a_path(port) {
    // A target that starts with "//" names a file of the folder, not a host.
    const script = await expectStatus(port, "GET", "//page.js", 200);
    if (script.body !== "console.log(1);\n")
      fail("//page.js is not page.js");
    const page = await expectStatus(port, "GET", "//", 200);
    if (page.body !== "<p>the page</p>\n")
      fail("// is not the folder's page");
    await expectStatus(port, "GET", "//no-such-file.js", 404);
    await expectStatus(port, "GET", "//../secret.txt", 404);
  },
  async one_type_each_and_nosniff(port) {
    // The script is text/javascript whether it goes compressed or not, and
    // no answer, a refusal included, lets the browser guess its type.
    for (const asked of ["", "gzip"]) {
      const answer = await ask(port, "GET", "/page.js", asked ? { "Accept-Encoding": asked } : {});
      console.log(`page.js, Accept-Encoding "${asked}": ${answer.headers["content-type"]}`);
      if (answer.headers["content-type"] !== "text/javascript; charset=UTF-8")
        fail(`page.js came as ${answer.headers["content-type"]} to "${asked}"`);
    }
    for (const [method, path] of [["GET", "/"], ["GET", "/program.wasm"], ["GET", "/page.js"], ["GET", "/none"],
                                  ["GET", "/%"], ["POST", "/"]]) {
      const answer = await ask(port, method, path);
      if (answer.headers["x-content-type-options"] !== "nosniff")
        fail(`${method} ${path} (${answer.status}) lets the browser guess its type`);
    }
  },
  async revisit_from_cache(port) {
    // Every answer may be kept and must be asked for again: the second
    // visit is answered "not modified", with nothing to fetch.
    const first = await expectStatus(port, "GET", "/program.wasm", 200);
    if (first.headers["cache-control"] !== "no-cache" || !first.headers.etag)
      fail(`cached as "${first.headers["cache-control"]}", ETag ${first.headers.etag}`);
    const again = await ask(port, "GET", "/program.wasm", { "If-None-Match": first.headers.etag });
    console.log(`again: ${again.status}`);
    if (again.status !== 304 || again.bytes.length !== 0)
      fail(`the revisit got ${again.status} and ${again.bytes.length} bytes`);
  },
  async nothing_outside_the_folder(port) {
    for (const path of ["/linked.txt", "/linked-folder/key.txt", "/../secret.txt", "/%2e%2e/secret.txt",
                        "/inner/../../secret.txt", "/missing.html"]) {
      const answer = await expectStatus(port, "GET", path, 404);
      if (answer.body.includes("not for the web"))
        fail(`${path} gave away a file outside the folder`);
    }
    // A link that stays inside is served.
    await expectStatus(port, "GET", "/inner/page.html", 200);
  },
  async taken_or_invalid_port() {
    const taken = createServer();
    await new Promise((done) => taken.listen(0, "127.0.0.1", done));
    const port = taken.address().port;
    try {
      for (const [given, words] of [[String(port), "taken"], ["70000", "not a port"], ["http", "not a port"]]) {
        const run = serveOnPort(given);
        const lines = run.stderr.trim().split("\n");
        if (run.status !== 1 || lines.length !== 1 || !lines[0].includes(`port ${given}`) || !lines[0].includes(words))
          fail(`port ${given}: status ${run.status}, standard error ${JSON.stringify(run.stderr)}`);
      }
    } finally {
      taken.close();
    }
  },
};

// The server's library is loaded only to run a case, not to list them.
const run = caseToRun(cases, caseName);
const { serve } = await import("../../scripts/lib/serve.mjs");
makeFolder();
let status = 0;
let server = null;
try {
  server = await serve(folder);
  await run(server.address().port);
  console.log(`PASS: ${caseName}`);
} catch (error) {
  console.log(`FAIL: ${caseName}: ${error.message}`);
  status = 1;
} finally {
  server?.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
