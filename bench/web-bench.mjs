// Measures the browser build in headless Chromium and prints three lines:
//   - the browser benchmark's page (bench/bench.html, in BENCH_SITE):
//     "render_frame N us floor N us ratio N";
//   - the real page (SITE), its main loop timed turn by turn for a few
//     seconds, each turn being every pending event, one frame drawn and
//     put on the canvas: "page turn mean N ms p99 N ms, N turns a second";
//   - the real page's first visit on a slow link (400 kbit/s, 400 ms round
//     trips), Start pressed as soon as it can be: the time from asking for
//     the page to its first frame, beside that link's floor for the bytes
//     it took (one round trip for the page, one more for the rest, and
//     every byte at the link's rate), from a host that sends the brotli
//     forms beside the files, as the project's own server does, and from
//     one that sends no compression, as a default nginx does:
//     "first frame, HOST: N ms floor N ms ratio N (N bytes)", the plain
//     host's line ending with its time against the compressed one's;
//   - Lighthouse's performance score on a phone and on a desktop, which
//     its times make: "lighthouse performance phone N desktop N".
//
//   node web-bench.mjs BENCH_SITE SITE
import { copyFileSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../scripts/lib/browser.mjs";
import { lighthouseReport } from "../scripts/lib/lighthouse.mjs";
import { serve } from "../scripts/lib/serve.mjs";

const [benchSite, site] = process.argv.slice(2);
const seconds = 5;

async function benchPage(browser) {
  const server = await serve(benchSite);
  try {
    const page = await browser.newPage();
    page.on("pageerror", (error) => console.error("page error: " + error.message));
    await page.goto(`http://127.0.0.1:${server.address().port}/bench.html`);
    await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 60000 });
    const result = (await page.$eval("#result", (pre) => pre.textContent)).trim();
    if (!/^render_frame \d+ us floor \d+ us ratio [\d.]+$/.test(result))
      throw new Error("the benchmark's page gave " + result);
    return result;
  } finally {
    server.close();
  }
}

async function pageTurns(browser) {
  const server = await serve(site);
  try {
    const page = await browser.newPage();
    page.on("pageerror", (error) => console.error("page error: " + error.message));
    // The runtime takes each turn in a callback it asks the browser for
    // with requestAnimationFrame, as emscripten_set_main_loop does at the
    // display's rate: each such callback is timed, once the page runs.
    await page.evaluateOnNewDocument(() => {
      const ask = window.requestAnimationFrame.bind(window);
      window.turnTimes = null;
      window.requestAnimationFrame = (callback) => ask((now) => {
        const started = performance.now();
        callback(now);
        window.turnTimes?.push(performance.now() - started);
      });
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => document.body.dataset.state === "waiting", { timeout: 20000 });
    await page.click("#start");
    await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 20000 });
    const turns = await page.evaluate((seconds) => new Promise((done) => {
      window.turnTimes = [];
      setTimeout(() => done(window.turnTimes), seconds * 1000);
    }), seconds);
    turns.sort((a, b) => a - b);
    const mean = turns.reduce((sum, t) => sum + t, 0) / turns.length;
    const p99 = turns[Math.min(turns.length - 1, Math.floor(turns.length * 0.99))];
    return `page turn mean ${mean.toFixed(2)} ms p99 ${p99.toFixed(2)} ms, ${(turns.length / seconds).toFixed(1)} turns a second`;
  } finally {
    server.close();
  }
}

const link = { latency: 400, bytesPerSecond: 400000 / 8 };

async function firstFrame(browser, folder) {
  const server = await serve(folder);
  try {
    const page = await browser.newPage();
    page.on("pageerror", (error) => console.error("page error: " + error.message));
    const session = await page.createCDPSession();
    await session.send("Network.enable");
    await session.send("Network.setCacheDisabled", { cacheDisabled: true });
    await session.send("Network.emulateNetworkConditions", { offline: false, latency: link.latency,
      downloadThroughput: link.bytesPerSecond, uploadThroughput: link.bytesPerSecond });
    let bytes = 0;
    session.on("Network.loadingFinished", (event) => { bytes += event.encodedDataLength; });
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "domcontentloaded" });
    await page.waitForFunction(() => document.getElementById("start")?.disabled === false,
                               { timeout: 60000, polling: 10 });
    await page.click("#start");
    // The time since the page was asked for, as the page itself counts it.
    await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000, polling: 10 });
    const took = await page.evaluate(() => performance.now());
    const floor = 2 * link.latency + (bytes / link.bytesPerSecond) * 1000;
    return { took, floor, bytes };
  } finally {
    server.close();
  }
}

// The site without its compressed forms: what a host that compresses
// nothing sends.
function plainCopy() {
  const folder = mkdtempSync(join(tmpdir(), "colour-bands-plain-"));
  for (const name of readdirSync(site))
    if (!/\.(br|gz)$/.test(name))
      copyFileSync(join(site, name), join(folder, name));
  return folder;
}

const frameLine = (host, { took, floor, bytes }) =>
  `first frame, ${host}: ${took.toFixed(0)} ms floor ${floor.toFixed(0)} ms ratio ${(took / floor).toFixed(2)} ` +
  `(${bytes} bytes)`;

// Lighthouse's performance score for FORM_FACTOR (mobile or desktop), in
// a page of BROWSER.
const lighthouseScore = async (browser, formFactor) =>
  Math.round((await lighthouseReport(browser, site, formFactor)).categories.performance.score * 100);

const browser = await launchBrowser("chromium");
let status = 1;
try {
  console.log(await benchPage(browser));
  console.log(await pageTurns(browser));
  const compressed = await firstFrame(browser, site);
  console.log(frameLine("brotli host", compressed));
  const folder = plainCopy();
  try {
    const plain = await firstFrame(browser, folder);
    console.log(`${frameLine("plain host", plain)}, ${(plain.took / compressed.took).toFixed(2)} x the brotli host's`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  console.log(`lighthouse performance phone ${await lighthouseScore(browser, "mobile")} ` +
              `desktop ${await lighthouseScore(browser, "desktop")}`);
  status = 0;
} catch (error) {
  console.error(error.message);
} finally {
  await browser.close();
}
process.exit(status);
