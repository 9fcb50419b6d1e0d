// One browser of an engine for a whole run of the browser cases, each case
// then in a fresh context of its own in it (browser-test.mjs), instead of
// a browser started and ended for every case.
//
//   node browser-host.mjs start BROWSER FILE   starts BROWSER (chromium or
//                                              firefox) in a process of its
//                                              own, which outlives this one,
//                                              and writes into FILE where the
//                                              cases reach it; exits 0 once
//                                              it can be reached
//   node browser-host.mjs stop FILE            ends the browser FILE names
//
// Firefox starts from a copy of the profile FIREFOX_PROFILE names, where
// Firefox has started with it once. The browser has a home of its own
// for as long as it runs (tests/lib/own-home, in the folder of homes the
// starting case's own is in), and is not one of that case's processes,
// which its home waits for. A browser left running (a run cut short
// before its stop) ends by itself after half an hour.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, openSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, startedProfileCopy } from "../../scripts/lib/browser.mjs";

const [command, ...rest] = process.argv.slice(2);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// The host itself: the browser, started here and left to the cases; the
// connection this process made to start it is given up, since Firefox's
// WebDriver BiDi takes one session at a time.
async function host(name, file) {
  const work = mkdtempSync(join(tmpdir(), "colour-bands-browser-"));
  const profile = startedProfileCopy(name, join(work, "profile"));
  const browser = await launchBrowser(name, {}, profile);
  const child = browser.process();
  const endpoint = browser.wsEndpoint();
  await browser.disconnect();
  const end = (status) => {
    child.kill("SIGKILL");
    rmSync(file, { force: true });
    rmSync(work, { recursive: true, force: true });
    process.exit(status);
  };
  process.on("SIGTERM", () => end(0));
  child.on("exit", () => {
    console.log(`${name} ended by itself`);
    end(1);
  });
  // Also what keeps this process running until then.
  setTimeout(() => end(1), 30 * 60 * 1000);
  writeFileSync(file + ".new", JSON.stringify({ name, endpoint, pid: process.pid }));
  renameSync(file + ".new", file);
  console.log(`${name} reached at ${endpoint}`);
}

async function start(name, file) {
  rmSync(file, { force: true });
  const log = file + ".log";
  const output = openSync(log, "w");
  const ownHome = fileURLToPath(new URL("../lib/own-home", import.meta.url));
  const homes = process.env.OWN_HOMES ?? join(dirname(file), "homes");
  const env = { ...process.env };
  delete env.OWN_HOME;
  const child = spawn("bash", [ownHome, homes, process.execPath, fileURLToPath(import.meta.url), "host", name, file],
                      { detached: true, stdio: ["ignore", output, output], env });
  child.unref();
  for (let tries = 0; tries < 600 && !existsSync(file); ++tries) {
    if (!alive(child.pid))
      break;
    await sleep(100);
  }
  if (!existsSync(file)) {
    console.log(`FAIL: ${name} did not start: ${readFileSync(log, "utf8")}`);
    process.exit(1);
  }
  console.log(readFileSync(log, "utf8").trim());
}

async function stop(file) {
  if (!existsSync(file))
    return;
  const { name, pid } = JSON.parse(readFileSync(file, "utf8"));
  process.kill(pid, "SIGTERM");
  for (let tries = 0; tries < 200 && alive(pid); ++tries)
    await sleep(100);
  console.log(`${name} ended`);
}

if (command === "start")
  await start(...rest);
else if (command === "host")
  await host(...rest);
else if (command === "stop")
  await stop(...rest);
else {
  console.log("usage: browser-host.mjs start BROWSER FILE | stop FILE");
  process.exit(2);
}
