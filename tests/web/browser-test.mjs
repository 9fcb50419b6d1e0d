// The web page of colour-bands in a real, headless browser, Chromium or
// Firefox ESR driven by puppeteer-core, or WebKit over WebDriver
// (scripts/lib/webkit.mjs): key presses, clicks and taps as a visitor
// makes them, and the canvas read back pixel for pixel and checked against
// the field, to the bit, by the native frame_match.
//
//   node browser-test.mjs --list BROWSER  the cases BROWSER runs, one a line
//   node browser-test.mjs BROWSER CASE    (BROWSER: chromium, firefox or webkit)
//   node browser-test.mjs --firefox-profile FOLDER
//                                         a Firefox profile that Firefox has
//                                         started with once, for the cases
//
// Reads SITE (the folder of the page, as scripts/web build prints it;
// scripts/test passes it in), FRAME_MATCH (the native
// helper), FIREFOX_PROFILE (where the Firefox cases start from a copy of
// such a profile, which starts in about half the time of a new one) and,
// optionally, CHROMIUM or FIREFOX (the browser; on PATH otherwise,
// scripts/lib/browser.mjs). Exit 0 is a pass, 1 a failure.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync,
         utimesSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { builtSite, caseToRun, fail } from "./cases.mjs";
import { browserNames, connectBrowser, launchBrowser, startedProfileCopy } from "../../scripts/lib/browser.mjs";

const [browserName, caseName] = process.argv.slice(2);
let site;
const frameMatch = process.env.FRAME_MATCH;
let work;
// Loaded only to run a case (--list needs none): the server's library
// comes from npm.
let serve;


const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The canvas as the page shows it: 640 x 480 RGB, row by row.
async function readCanvas(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array((rgba.length / 4) * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
    }
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000)
      text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

let readings = 0;
// Whether a read-back is the field at some step the page can have reached.
function expectExactFrame(rgb, startedAt) {
  const file = join(work, `canvas${++readings}.ppm`);
  writeFileSync(file, Buffer.concat([Buffer.from("P6 640 480 255\n"), rgb]));
  const maxStep = Math.ceil((Date.now() - startedAt) / 1000 + 2) * 1000;
  try {
    console.log(execFileSync(frameMatch, ["find", file, String(maxStep)], { encoding: "utf8" }).trim());
  } catch {
    fail("the canvas is not a frame of the field");
  }
}

// The picture changes from one reading to the next, 300 ms apart; on a
// busy machine a browser may draw no frame for a while: up to ten tries.
async function expectMoving(page) {
  let a = await readCanvas(page);
  for (let tries = 0; tries < 10; ++tries) {
    await sleep(300);
    const b = await readCanvas(page);
    if (!a.equals(b))
      return;
    a = b;
  }
  fail("the picture does not move");
}

async function expectPausedOnAFrame(page, startedAt) {
  await sleep(400);
  const a = await readCanvas(page);
  await sleep(600);
  const b = await readCanvas(page);
  if (!a.equals(b))
    fail("the picture moves while paused");
  expectExactFrame(a, startedAt);
  return a;
}

async function expectResumed(page, paused) {
  let now = paused;
  for (let tries = 0; tries < 10 && paused.equals(now); ++tries) {
    await sleep(400);
    now = await readCanvas(page);
  }
  if (paused.equals(now))
    fail("a second Space did not resume the motion");
  await expectMoving(page);
}

const state = (page) => page.$eval("body", (body) => body.dataset.state);
const statusText = (page) => page.$eval("#status", (p) => p.textContent);

async function expectEndedWithStatus0(page) {
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 5000 })
    .catch(() => fail("the demo did not end"));
  const exitStatus = await page.$eval("body", (body) => body.dataset.exitStatus);
  const line = await statusText(page);
  console.log(line);
  if (exitStatus !== "0" || !/with status 0\.$/.test(line))
    fail(`ended with status ${exitStatus}: "${line}"`);
}

// Every listener for "unload" any script registers on the window, before
// the page's scripts run.
async function watchUnloadListeners(page) {
  await page.evaluateOnNewDocument(() => {
    window.unloadListeners = 0;
    const add = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type, ...rest) {
      if (type === "unload" && this === window)
        window.unloadListeners += 1;
      return add.call(this, type, ...rest);
    };
  });
}

// The page's own key listeners come after this one, registered before
// the page's scripts run; whether each key-down was cancelled is read
// once its dispatch is over.
async function watchKeys(page) {
  await page.evaluateOnNewDocument(() => {
    window.watchedKeys = [];
    window.addEventListener("keydown", (event) => window.watchedKeys.push(event), true);
  });
}
async function cancelledKeys(page) {
  return page.evaluate(() => {
    const cancelled = window.watchedKeys.filter((event) => event.defaultPrevented).map((event) => event.key);
    window.watchedKeys = [];
    return cancelled;
  });
}

// A copy of the site, in a folder of its own, site-NAME, but for the files
// LEFT_OUT says to leave out.
function siteCopy(name, leftOut = () => false) {
  const folder = join(work, "site-" + name);
  mkdirSync(folder);
  for (const file of readdirSync(site))
    if (!leftOut(file))
      copyFileSync(join(site, file), join(folder, file));
  return folder;
}

// The site with its program file missing or damaged, none of its
// compressed forms either.
function brokenSite(how) {
  const folder = siteCopy(how, (file) => file.startsWith("colour-bands.wasm"));
  if (how === "damaged")
    writeFileSync(join(folder, "colour-bands.wasm"), "<html>not found</html>\n");
  return folder;
}

// The keys as puppeteer names them in both browsers.
const space = " ";
const otherKeys = ["KeyA", "Enter", "ArrowLeft", "Digit7", "F2"];

// Every page's console lines and errors, and every server started.
const messages = [];
const servers = [];

// A server of the site's folder that hands every request for the program
// file to ON_WASM(request, answer), answer being the server's own.
async function serveWithWasm(folder, onWasm) {
  const server = await serve(folder);
  const [answer] = server.listeners("request");
  server.removeAllListeners("request");
  server.on("request", (request, response) => {
    if (request.url.includes("colour-bands.wasm"))
      onWasm(request, () => answer(request, response));
    else
      answer(request, response);
  });
  return server;
}

// The program file's connection cut, answered by nothing; or answered
// only after MS milliseconds, as on a slow link.
const serveDroppingWasm = (folder) => serveWithWasm(folder, (request) => request.socket.destroy());
const serveDelayingWasm = (folder, ms) => serveWithWasm(folder, (request, answer) => setTimeout(answer, ms));

// A generic static host, as Python's http.server or a plain nginx is: each
// file with its type and its date (Last-Modified, and 304 to a browser
// that has it), no caching headers, no compressed forms. Its failing, set
// later, makes it answer 503 to everything, or nothing at all ("silent").
async function plainHost(folder) {
  const typeOf = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                   ".png": "image/png", ".webmanifest": "application/manifest+json" };
  const host = { failing: null };
  const server = createServer((request, response) => {
    if (host.failing === "silent")
      return;
    if (host.failing === 503) {
      response.writeHead(503, { "Content-Type": "text/plain" });
      response.end("503 Service Unavailable\n");
      return;
    }
    const name = new URL(request.url, "http://host").pathname.replace(/^\/$/, "/index.html");
    const file = join(folder, name);
    let stat;
    try {
      stat = statSync(file);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("404 Not Found\n");
      return;
    }
    const modified = new Date(Math.floor(stat.mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers["if-modified-since"] || "");
    if (since >= modified.getTime()) {
      response.writeHead(304, { "Last-Modified": modified.toUTCString() });
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": typeOf[extname(name)] || "application/octet-stream",
                              "Last-Modified": modified.toUTCString() });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  servers.push(server);
  host.url = `http://127.0.0.1:${server.address().port}/`;
  return host;
}

// Python's own static server (python3 -m http.server) on FOLDER, as many
// serve a folder for a while: it sends each file's date and answers a
// revalidation by dates alone, with no ETag. Its url; ended with the case.
async function pythonHost(folder) {
  const python = spawn("python3", ["-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
                       { stdio: ["ignore", "pipe", "ignore"], env: { ...process.env, PYTHONUNBUFFERED: "1" } });
  servers.push({ close: () => python.kill() });
  const port = await new Promise((found, failed) => {
    let said = "";
    python.stdout.on("data", (text) => {
      said += text;
      const port = /port (\d+)/.exec(said);
      if (port)
        found(port[1]);
    });
    python.on("exit", () => failed(new Error("python3 -m http.server did not start")));
  });
  return { url: `http://127.0.0.1:${port}/` };
}

// On a host that HOST_ON(folder) serves, a copy of the site named NAME
// without its compressed forms, its files dated DATED days back: after one
// visit, kept by the service worker, and a second that the kept files
// serve (a visit, not a reload, which would ask the server anyway), a new
// page dated RELEASED days back is what the next visit online shows, and
// the one after.
async function expectNewReleaseReached(browser, name, hostOn, dated, released) {
  const folder = siteCopy(name, (file) => /\.(br|gz)$/.test(file));
  dateBack(folder, dated);
  const host = await hostOn(folder);
  const { page } = await openPage(browser, { url: host.url });
  await awaitServiceWorker(page);
  await page.goto(host.url);
  await start(page);
  const pageText = readFileSync(join(folder, "index.html"), "utf8");
  writeFileSync(join(folder, "index.html"), pageText.replace("<h1 id=\"heading\">colour-bands</h1>",
                                                              "<h1 id=\"heading\">colour-bands, released again</h1>"));
  dateBack(folder, released, (file) => file === "index.html");
  for (const visit of ["next", "one after"]) {
    await page.goto(host.url);
    const heading = await page.$eval("#heading", (h) => h.textContent);
    console.log(`the ${visit} visit shows "${heading}"`);
    if (!heading.includes("released again"))
      fail(`the ${visit} visit shows the old release's page`);
  }
}

// Every file of FOLDER dated DAYS back, as a copy that keeps its files'
// dates (rsync -t, an unpacked archive) leaves them.
function dateBack(folder, days, only = () => true) {
  const then = new Date(Date.now() - days * 86400000);
  for (const name of readdirSync(folder))
    if (only(name))
      utimesSync(join(folder, name), then, then);
}

// Waits for the page to say it is in STATE, or fails saying WHY; once it
// runs, half a second more for its first frames.
async function awaitState(page, state, why) {
  await page.waitForFunction((wanted) => document.body.dataset.state === wanted, { timeout: 20000 }, state)
    .catch(() => fail(why));
  if (state === "running")
    await sleep(500);
}

// Waits for the page's service worker to control it: its files kept.
async function awaitServiceWorker(page) {
  await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller,
                             { timeout: 20000 }).catch(() => fail("no service worker took the page"));
}

// The case that runs, with what it needs (cases, below), and every page it
// opened.
let current;
const pages = [];

async function openPage(browser, { folder = site, url, viewport, running = true, waiting = false,
                                   dropWasm = false, delayWasm = 0, keepServer = false, waitFor = "failed" } = {}) {
  const page = await browser.newPage();
  page.on("console", (message) => messages.push(message.text()));
  page.on("pageerror", (error) => messages.push("page error: " + error.message));
  // A page that runs asks for nothing that is not there, its icon included.
  if (running)
    page.on("response", (response) => {
      if (response.status() >= 400)
        messages.push(`page error: ${response.url()} answered ${response.status()}`);
    });
  if (viewport)
    await page.setViewport(viewport);
  if (current.beforeLoad)
    await current.beforeLoad(page);
  let server = null;
  if (!url) {
    server = dropWasm ? await serveDroppingWasm(folder)
      : delayWasm ? await serveDelayingWasm(folder, delayWasm) : await serve(folder);
    if (!keepServer)
      servers.push(server);
    url = `http://127.0.0.1:${server.address().port}/`;
  }
  pages.push(page);
  const startedAt = Date.now();
  await page.goto(url);
  if (waiting)
    await awaitState(page, "waiting", "the page does not wait for Start");
  else if (running)
    await start(page);
  else if (waitFor)
    await awaitState(page, waitFor, "the page never says it could not start");
  return { page, startedAt, server };
}

// Every visitor presses Start first: then the page runs.
async function start(page) {
  await awaitState(page, "waiting", "the page does not wait for Start");
  await page.click("#start");
  await awaitState(page, "running", "the page never says it runs");
}

// The page opened with OPTIONS says it could not start, and why, in WORDS.
// The failure under test is an uncaught error too (the runtime's abort,
// or its rejected fetch), which Firefox reports even where the page has
// handled it; UNDER_TEST matches it.
async function expectCannotStart(browser, options, words, underTest = /Aborted\(/) {
  const { page } = await openPage(browser, { ...options, running: false });
  const line = await statusText(page);
  console.log(line);
  if (!line.startsWith("colour-bands could not start: ") || !line.includes(words))
    fail(`the page says "${line}"`);
  if ((await page.$eval("#messages", (p) => p.textContent)) !== "")
    fail("the runtime's own words are on the page");
  const reported = messages.findIndex((text) => text.startsWith("page error: ") && underTest.test(text));
  if (reported >= 0)
    messages.splice(reported, 1);
}

// Opens the page at VIEWPORT and checks that the picture, the status line
// and End (and the heading where HEADING) are all on the screen at once.
async function seenSideways(browser, viewport, heading) {
  const { page, startedAt } = await openPage(browser, { viewport });
  const seen = await page.evaluate(() => {
    const inside = (id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight + 0.5 && box.right <= innerWidth + 0.5;
    };
    const box = document.getElementById("canvas").getBoundingClientRect();
    return { canvas: inside("canvas"), heading: inside("heading"), status: inside("status"), end: inside("end"),
             width: box.width, height: box.height, scrolled: window.scrollY,
             wide: document.documentElement.scrollWidth > innerWidth };
  });
  console.log(`${viewport.width} x ${viewport.height}: ${JSON.stringify(seen)}`);
  if (!seen.canvas || seen.wide)
    fail(`at ${viewport.width} x ${viewport.height}, the picture is not all on the screen`);
  if ((heading && !seen.heading) || !seen.status || !seen.end || seen.scrolled !== 0)
    fail(`at ${viewport.width} x ${viewport.height}, the heading, the status line or End is off the screen`);
  if (Math.abs(seen.width / seen.height - 4 / 3) > 0.01)
    fail("the picture is not 4:3");
  await page.keyboard.press(space);
  await expectPausedOnAFrame(page, startedAt);
}

// The window sizes visitors have, in CSS pixels, with the device scale
// that gives them: laptops' and desktops' browser windows, a page zoomed
// to 200 % (1280 x 1024 and 1366 x 657 windows) and to 400 % (a 1280 x
// 1024 one), phones either way up. Where fits, the warning, the whole
// picture, the status line and every button shown are in the window as it
// opens, waiting for Start, running, paused and after the end; after a
// failed start, the line that says why and Run again are in view at every
// size; everywhere, nothing is hidden, nothing is out of reach sideways,
// and the control with the focus is in view.
// WebKitGTK's MiniBrowser takes no device scale and makes no window
// narrower than 447 px.
const windowSizes = [
  { width: 1366, height: 657, scale: 1, fits: true },
  { width: 1280, height: 609, scale: 1, fits: true },
  { width: 1024, height: 600, scale: 1, fits: true },
  { width: 800, height: 600, scale: 1, fits: true },
  { width: 640, height: 512, scale: 2, fits: true },
  { width: 683, height: 328, scale: 2, fits: true },
  { width: 320, height: 256, scale: 4, fits: false },
  { width: 390, height: 844, scale: 3, fits: true, phone: true },
  { width: 844, height: 390, scale: 3, fits: true, phone: true },
  { width: 568, height: 320, scale: 2, fits: true, phone: true },
];

// What the page shows at a size, in a state, against what it must.
async function expectWholePage(page, size, when) {
  const seen = await page.evaluate(() => {
    const shown = (element) => element && !element.hidden && getComputedStyle(element).display !== "none" &&
                               getComputedStyle(element).visibility !== "hidden";
    const inView = (element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.top >= -0.5 && box.left >= -0.5 && box.bottom <= innerHeight + 0.5 &&
             box.right <= innerWidth + 0.5;
    };
    const out = [];
    for (const id of ["warning", "canvas", "status", "start", "pause", "fullscreen", "end", "again"]) {
      const element = document.getElementById(id);
      if (shown(element) && !inView(element))
        out.push(id);
    }
    const hidden = ["heading", "warning", "status"].concat([...document.querySelectorAll(".intro, .keys")]
      .map((element) => element.className)).filter((id) => !shown(document.getElementById(id) ||
                                                                  document.querySelector("." + id)));
    const focused = document.activeElement;
    return { out, hidden, wide: document.documentElement.scrollWidth > innerWidth,
             focused: focused.id, focusedInView: focused === document.body || inView(focused),
             canvas: document.getElementById("canvas").getBoundingClientRect().toJSON() };
  });
  const at = `at ${size.width} x ${size.height} (${when})`;
  console.log(`${at}: ${JSON.stringify({ ...seen, canvas: `${Math.round(seen.canvas.width)}x${Math.round(seen.canvas.height)}` })}`);
  if (seen.wide)
    fail(`${at} the page scrolls sideways`);
  if (seen.hidden.length > 0)
    fail(`${at} ${seen.hidden.join(", ")} not shown`);
  // After a failed start, what says why and Run again, wherever the page
  // had to scroll to show them; otherwise all of it, where it fits.
  const mustSee = when === "failed" ? seen.out.filter((id) => id === "status" || id === "again")
    : size.fits ? seen.out : [];
  if (mustSee.length > 0)
    fail(`${at} ${mustSee.join(", ")} out of view`);
  if (!seen.focusedInView)
    fail(`${at} the focus, on #${seen.focused}, is out of view`);
  if (Math.abs(seen.canvas.width / seen.canvas.height - 4 / 3) > 0.01)
    fail(`${at} the picture is not 4:3`);
}

// Checks that the picture stays blank, never drawn, for a second.
async function expectNeverDrawn(page, when) {
  for (let i = 0; i < 5; ++i) {
    if ((await readCanvas(page)).some((byte) => byte !== 0))
      fail(`the picture is drawn ${when}`);
    await sleep(200);
  }
}

// The ids of the page's buttons that can be pressed.
const pressable = (page) => page.$$eval("button", (buttons) =>
  buttons.filter((button) => !button.hidden && !button.disabled).map((button) => button.id));

// The centre of an element of the page, in the page's pixels.
async function centreOf(page, selector) {
  return page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
}

// Each case is written once, with what it needs, read from here only:
// needs(SETTINGS, RUN) gives the case RUN its SETTINGS, where it needs any:
//   engines     the engines it runs in (every one, browserNames, unless
//               named: the comment above the case says why not);
//   launch      the browser's start-up options, as launchBrowser takes them
//               (a browser of the case's own, not the run's);
//   ownBrowser  a browser of the case's own, not a context in the run's;
//   beforeLoad  a function run on every page the case opens, before the
//               page's own scripts.
const needs = (settings, run) => Object.assign(run, settings);
// Scripts run before a page's own need puppeteer's engines: plain
// WebDriver, which drives WebKit, has no such call.
const scriptsFirst = ["chromium", "firefox"];

const cases = {
  async starts_and_draws(browser) {
    const { page, startedAt } = await openPage(browser);
    if ((await statusText(page)) !== "Running.")
      fail(`the page says "${await statusText(page)}" while running with the focus`);
    await expectMoving(page);
    expectExactFrame(await readCanvas(page), startedAt);
  },
  // A runtime that calls none of the page's main-loop hooks, as newer
  // Emscriptens' do not (theirs are their own): the page still hears that
  // the program runs, from the program, and the program still takes its
  // two keys.
  async runs_on_a_runtime_without_main_loop_hooks(browser) {
    const folder = siteCopy("no-main-loop-hooks", (file) => file.startsWith("colour-bands.js."));
    const runtime = join(folder, "colour-bands.js");
    writeFileSync(runtime, readFileSync(runtime, "utf8").replace(/\b(pre|post)MainLoop\b/g, "$1MainLoopOfItsOwn"));
    const { page, startedAt } = await openPage(browser, { folder });
    if ((await statusText(page)) !== "Running.")
      fail(`the page says "${await statusText(page)}" while running with the focus`);
    await page.keyboard.press(space);
    await expectPausedOnAFrame(page, startedAt);
    if ((await statusText(page)) !== "Paused.")
      fail(`the page says "${await statusText(page)}" while paused`);
    await page.keyboard.press("Escape");
    await expectEndedWithStatus0(page);
  },
  async space_pauses_and_resumes(browser) {
    // The status line says so too, as it changes.
    const { page, startedAt } = await openPage(browser);
    await page.keyboard.press(space);
    const paused = await expectPausedOnAFrame(page, startedAt);
    if ((await statusText(page)) !== "Paused.")
      fail(`the page says "${await statusText(page)}" while paused`);
    await page.keyboard.press(space);
    await expectResumed(page, paused);
    if ((await statusText(page)) !== "Running.")
      fail(`the page says "${await statusText(page)}" once running again`);
  },
  async shift_space_toggles(browser) {
    const { page, startedAt } = await openPage(browser);
    await page.keyboard.down("Shift");
    await page.keyboard.press(space);
    await page.keyboard.up("Shift");
    await expectPausedOnAFrame(page, startedAt);
  },
  async holding_space_toggles_once(browser) {
    // A held key: one key-down, then the browser's repeats; as many
    // repeats as it takes to leave it running were each a press.
    const { page, startedAt } = await openPage(browser);
    await page.keyboard.down(space);
    for (let i = 0; i < 19; ++i) {
      await sleep(30);
      await page.keyboard.down(space);
    }
    await page.keyboard.up(space);
    await expectPausedOnAFrame(page, startedAt);
  },
  async other_keys_do_nothing(browser) {
    const { page } = await openPage(browser);
    for (const key of otherKeys)
      await page.keyboard.press(key);
    await sleep(200);
    await expectMoving(page);
    if ((await state(page)) !== "running")
      fail("the demo ended");
  },
  async escape_ends(browser) {
    const { page } = await openPage(browser);
    const canvasTop = await page.$eval("#canvas", (canvas) => canvas.getBoundingClientRect().top);
    await page.keyboard.press("Escape");
    await expectEndedWithStatus0(page);
    const last = await readCanvas(page);
    await sleep(500);
    if (!last.equals(await readCanvas(page)))
      fail("frames are still drawn after the end");
    // The runtime's own chatter stays in the console, and nothing moves.
    if ((await page.$eval("body", (body) => body.innerText)).includes("SDL_Quit"))
      fail("the page shows the runtime's SDL_Quit line");
    if (browserName !== "webkit" && !messages.some((text) => text.includes("SDL_Quit")))
      fail("the runtime's SDL_Quit line is not in the console either: did the program end through SDL_Quit?");
    const top = await page.$eval("#canvas", (canvas) => canvas.getBoundingClientRect().top);
    if (top !== canvasTop)
      fail(`the picture moved from ${canvasTop} to ${top} px at the end`);
    // The controls that pressed its keys can do nothing now; Run again
    // can, and has the focus.
    const enabled = await page.$$eval("button", (buttons) =>
      buttons.filter((button) => !button.hidden && !button.disabled).map((button) => button.id));
    if (enabled.join() !== "again")
      fail(`after the end, ${enabled.join(" and ")} can be pressed, not Run again alone`);
    if ((await page.evaluate(() => document.activeElement.id)) !== "again")
      fail("after the end, the focus is not on Run again");
  },
  // Only Space and Escape are the program's: every other key keeps its
  // browser action, while the demo runs and after it ends.
  keys_stay_the_browsers: needs({ engines: scriptsFirst, beforeLoad: watchKeys }, async (browser) => {
    const { page } = await openPage(browser);
    const browserKeys = ["Enter", "ArrowDown", "PageDown", "Backspace", "F2"];
    await page.keyboard.press(space);
    await page.keyboard.press(space);
    let cancelled = await cancelledKeys(page);
    if (cancelled.length !== 2)
      fail(`Space was not the program's while it ran (cancelled: ${JSON.stringify(cancelled)})`);
    for (const key of browserKeys)
      await page.keyboard.press(key);
    for (const chord of ["f", "="]) {
      await page.keyboard.down("Control");
      await page.keyboard.press(chord);
      await page.keyboard.up("Control");
    }
    cancelled = (await cancelledKeys(page)).filter((key) => key !== "Control");
    if (cancelled.length > 0)
      fail(`the page cancelled ${JSON.stringify(cancelled)} while the demo ran`);
    await page.keyboard.press("Escape");
    await expectEndedWithStatus0(page);
    // The keys go to the page itself, not to Run again, which has the
    // focus now: Space or Enter there would load the page again.
    await page.evaluate(() => document.activeElement.blur());
    await cancelledKeys(page);
    for (const key of [space, "Escape", ...browserKeys])
      await page.keyboard.press(key);
    cancelled = await cancelledKeys(page);
    if (cancelled.length > 0)
      fail(`the page cancelled ${JSON.stringify(cancelled)} after the demo ended`);
  }),
  async tab_reaches_a_control(browser) {
    const { page } = await openPage(browser);
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => document.activeElement.id);
    console.log(`Tab moved the focus to #${focused}`);
    if (!["pause", "fullscreen", "end"].includes(focused))
      fail(`Tab left the focus on #${focused}`);
    // Space on End presses the button, as the browser does, rather than
    // pausing the demo: it ends with 0.
    await page.focus("#end");
    await page.keyboard.press(space);
    await expectEndedWithStatus0(page);
  },
  async warned_before_it_moves(browser) {
    // The page opens on the photosensitivity warning, above Start, which
    // has the focus; nothing moves until Start, here from the keyboard.
    const { page } = await openPage(browser, { waiting: true });
    const seen = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      return { focused: document.activeElement.id, warningBottom: box("warning").bottom, startTop: box("start").top,
               warning: document.getElementById("warning").textContent };
    });
    console.log(JSON.stringify(seen));
    if (!seen.warning.startsWith("Photosensitivity warning"))
      fail("no photosensitivity warning");
    if (seen.warningBottom > seen.startTop)
      fail("the warning is not above Start");
    if (seen.focused !== "start")
      fail(`the focus is on #${seen.focused}, not Start`);
    await expectNeverDrawn(page, "before Start");
    if (!/Start starts it/.test(await statusText(page)))
      fail(`before Start the page says "${await statusText(page)}"`);
    const startedAt = Date.now();
    await page.keyboard.press("Enter");
    await awaitState(page, "running", "Enter on Start did not start it");
    await expectMoving(page);
    await page.keyboard.press(space);
    await expectPausedOnAFrame(page, startedAt);
  },
  async whole_page_in_view(browser) {
    // Every size of windowSizes this engine can make, in every state:
    // waiting for Start, running, paused, ended, and a failed start.
    const sizes = windowSizes.filter((size) => browserName !== "webkit" || (size.scale === 1 && size.width >= 447));
    const failing = brokenSite("missing");
    for (const size of sizes) {
      const viewport = { width: size.width, height: size.height, deviceScaleFactor: size.scale,
                         isMobile: Boolean(size.phone) && browserName === "chromium", hasTouch: Boolean(size.phone) };
      const { page } = await openPage(browser, { viewport, waiting: true });
      await expectWholePage(page, size, "waiting");
      await page.click("#start");
      await awaitState(page, "running", "Start did not start it");
      await expectWholePage(page, size, "running");
      await page.click("#pause");
      await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Paused"),
                                 { timeout: 5000 })
        .catch(async () => fail(`Pause did not pause it: "${await statusText(page)}"`));
      await expectWholePage(page, size, "paused");
      await page.click("#end");
      await expectEndedWithStatus0(page);
      await expectWholePage(page, size, "ended");
      await page.close();
      const failed = await openPage(browser, { viewport, folder: failing, running: false });
      await expectWholePage(failed.page, size, "failed");
      await failed.page.close();
    }
    // The failed starts' reports of the missing file are the case itself.
    for (let i = messages.length - 1; i >= 0; --i)
      if (messages[i].startsWith("page error: ") && /colour-bands\.wasm|Aborted|404/.test(messages[i]))
        messages.splice(i, 1);
  },
  async start_is_described_by_the_warning(browser) {
    // A screen reader that follows the focus, which the page puts on Start,
    // says the photosensitivity warning with it: Start's description. In
    // Chromium, read from the accessibility tree the browser exposes; in
    // the others, from what the page says Start is described by.
    const { page } = await openPage(browser, { waiting: true });
    const warning = (await page.$eval("#warning", (p) => p.textContent)).replace(/\s+/g, " ").trim();
    let description;
    if (browserName === "chromium") {
      const devtools = await page.createCDPSession();
      const { nodes } = await devtools.send("Accessibility.getFullAXTree");
      const start = nodes.find((node) => node.role?.value === "button" && node.name?.value === "Start");
      description = start?.description?.value ?? "";
    } else {
      description = await page.$eval("#start", (start) => (start.getAttribute("aria-describedby") || "").split(/\s+/)
        .map((id) => document.getElementById(id)?.textContent ?? "").join(" "));
    }
    description = description.replace(/\s+/g, " ").trim();
    console.log(`Start is described as "${description}"`);
    if (!warning.startsWith("Photosensitivity warning") || !description.includes(warning))
      fail("Start's description is not the photosensitivity warning");
    if (await page.evaluate(() => document.activeElement.id) !== "start")
      fail("the focus is not on Start");
  },
  async end_before_it_draws(browser) {
    // End before Start, and End once Start is pressed while the program
    // is still on its way (its file held back 2 s, as on a slow link): the
    // picture is never drawn, and Run again takes the focus.
    for (const pressStart of [false, true]) {
      const when = pressStart ? "after End pressed while it loads" : "after End pressed before Start";
      const { page } = await openPage(browser, { waiting: true, delayWasm: pressStart ? 2000 : 0 });
      if (pressStart)
        await page.click("#start");
      await page.click("#end");
      await awaitState(page, "ended", `End did not end it ${pressStart ? "while it loads" : "before Start"}`);
      // Past the program file's coming, held back on the slow link.
      await sleep(pressStart ? 2500 : 500);
      await expectNeverDrawn(page, when);
      if ((await state(page)) !== "ended")
        fail(`${when}, the page is ${await state(page)}`);
      if ((await pressable(page)).join() !== "again" ||
          (await page.evaluate(() => document.activeElement.id)) !== "again")
        fail(`${when}, Run again is not the one control, with the focus`);
    }
  },
  async pause_button_and_run_again(browser) {
    // Pause and Resume, a button whose label follows the state; End; then
    // Run again runs it again from the start, as a reload does.
    const { page, startedAt } = await openPage(browser);
    const label = () => page.$eval("#pause", (button) => button.textContent);
    if ((await label()) !== "Pause")
      fail(`the button says "${await label()}" while it runs`);
    await page.click("#pause");
    const paused = await expectPausedOnAFrame(page, startedAt);
    if ((await label()) !== "Resume")
      fail(`the button says "${await label()}" while paused`);
    await page.click("#pause");
    await expectResumed(page, paused);
    await page.click("#end");
    await expectEndedWithStatus0(page);
    await page.click("#again");
    await awaitState(page, "waiting", "Run again did not open the page again");
    await start(page);
    await expectMoving(page);
  },
  async buttons_are_large_enough(browser) {
    // Every button a finger can press is at least 48 x 48 CSS pixels.
    const { page } = await openPage(browser);
    const small = await page.$$eval("button", (buttons) => buttons.filter((button) => !button.hidden).map((button) => {
      const box = button.getBoundingClientRect();
      return { id: button.id, width: box.width, height: box.height };
    }).filter((box) => box.width < 48 || box.height < 48));
    if (small.length > 0)
      fail(`buttons under 48 x 48 px: ${JSON.stringify(small)}`);
  },
  async click_and_tap(browser) {
    // Without a keyboard: a click on the picture pauses it, a tap resumes
    // it, as Space does, and a click on End ends it, as Escape does.
    const { page, startedAt } = await openPage(browser);
    await page.click("#canvas");
    const paused = await expectPausedOnAFrame(page, startedAt);
    const picture = await centreOf(page, "#canvas");
    await page.touchscreen.tap(picture.x, picture.y);
    await expectResumed(page, paused);
    await page.click("#end");
    await expectEndedWithStatus0(page);
  },
  // A phone's screen, 390 px wide: the picture fits, a tap pauses and
  // resumes it, and End ends it. WebKitGTK's MiniBrowser makes no window
  // narrower than its toolbar, 447 px.
  narrow_touch_screen: needs({ engines: ["chromium", "firefox"] }, async (browser) => {
    const viewport = { width: 390, height: 844, isMobile: browserName === "chromium", hasTouch: true };
    const { page, startedAt } = await openPage(browser, { viewport });
    const fit = await page.evaluate(() => {
      const box = document.getElementById("canvas").getBoundingClientRect();
      return { left: box.left, right: box.right, width: box.width, height: box.height,
               scroll: document.documentElement.scrollWidth, inner: window.innerWidth };
    });
    console.log(JSON.stringify(fit));
    if (fit.left < 0 || fit.right > fit.inner || fit.scroll > fit.inner)
      fail("the picture does not fit the screen's width");
    if (Math.abs(fit.width / fit.height - 4 / 3) > 0.01)
      fail("the picture is not 4:3");
    const picture = await centreOf(page, "#canvas");
    await page.touchscreen.tap(picture.x, picture.y);
    const paused = await expectPausedOnAFrame(page, startedAt);
    await page.touchscreen.tap(picture.x, picture.y);
    await expectResumed(page, paused);
    const end = await centreOf(page, "#end");
    await page.touchscreen.tap(end.x, end.y);
    await expectEndedWithStatus0(page);
  }),
  async phone_held_sideways(browser) {
    // A phone held sideways, a large one (844 x 390) and a small one (568 x
    // 320): all of the picture on the screen at once, beside the status
    // line and End (and the heading, where there is room), and none of it
    // scrolled away by the picture taking the focus.
    for (const [width, height, heading] of [[844, 390, true], [568, 320, false]])
      await seenSideways(browser, { width, height, isMobile: browserName === "chromium", hasTouch: true }, heading);
  },
  async wasm_network_failure(browser) {
    // The program file's request dropped by the network, as a lost
    // connection drops it: no answer at all. A runtime rejects its fetch
    // (TypeError) or, trying it again another way, aborts.
    await expectCannotStart(browser, { dropWasm: true }, "could not be fetched", /TypeError|Aborted\(/);
  },
  // A browser asking for reduced motion: the page waits, with its
  // warning, until Start; then it runs as anywhere else.
  reduced_motion_waits_for_start: needs({ launch: { reducedMotion: true } }, async (browser) => {
    const { page } = await openPage(browser, { waiting: true });
    if ((await state(page)) !== "waiting" || !/Start starts it/.test(await statusText(page)))
      fail(`the page says "${await statusText(page)}" before Start`);
    if (!(await page.$eval("#warning", (p) => p.textContent)).startsWith("Photosensitivity warning"))
      fail("no photosensitivity warning by the picture");
    const blank = await readCanvas(page);
    await sleep(500);
    if (!blank.equals(await readCanvas(page)) || blank.some((byte) => byte !== 0))
      fail("the picture is drawn before Start");
    const startedAt = Date.now();
    await page.click("#start");
    await awaitState(page, "running", "Start did not start it");
    await expectMoving(page);
    await page.keyboard.press(space);
    await expectPausedOnAFrame(page, startedAt);
  }),
  // A listener for "unload" keeps a page out of the back/forward cache:
  // none is left registered, the runtime's included, and the page says
  // what it is to a search engine.
  no_unload_listener: needs({ engines: scriptsFirst, beforeLoad: watchUnloadListeners }, async (browser) => {
    const { page } = await openPage(browser);
    const registered = await page.evaluate(() => window.unloadListeners);
    if (registered !== 0)
      fail(`${registered} listeners for "unload" on the window`);
    const description = await page.$eval('meta[name="description"]', (meta) => meta.content).catch(() => "");
    if (!/moving bands of colour/.test(description))
      fail("no meta description of the page");
  }),
  // Chromium installs nothing from a context made beside its first one
  // ("in-incognito").
  installable: needs({ ownBrowser: true }, async (browser) => {
    // An app a phone can install: the manifest, with its icons at the
    // sizes it names; Chromium, which judges it, finds nothing missing.
    const { page } = await openPage(browser);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const response = await fetch(link.href);
      const parsed = await response.json();
      const icons = [];
      for (const icon of parsed.icons) {
        const image = new Image();
        image.src = new URL(icon.src, link.href).href;
        await image.decode();
        icons.push({ sizes: icon.sizes, seen: `${image.naturalWidth}x${image.naturalHeight}` });
      }
      return { type: response.headers.get("content-type"), display: parsed.display, icons };
    });
    console.log(JSON.stringify(manifest));
    if (!/manifest\+json/.test(manifest.type) || !["fullscreen", "standalone"].includes(manifest.display))
      fail("no web app manifest for a full-screen or standalone app");
    for (const size of ["192x192", "512x512"])
      if (!manifest.icons.some((icon) => icon.sizes === size && icon.seen === size))
        fail(`no ${size} icon`);
    if (browserName === "chromium") {
      const session = await page.createCDPSession();
      const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
      console.log(`installability errors: ${JSON.stringify(installabilityErrors)}`);
      if (installabilityErrors.length > 0)
        fail(`Chromium would not install it: ${installabilityErrors.map((e) => e.errorId).join(", ")}`);
    }
  }),
  async offline_after_one_visit(browser) {
    // Opened once, then with no server at all: it loads from what the page
    // kept, moves, and pauses on an exact frame.
    const { page, server } = await openPage(browser, { keepServer: true });
    await awaitServiceWorker(page);
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    const startedAt = Date.now();
    await page.reload();
    await start(page);
    await expectMoving(page);
    await page.keyboard.press(space);
    await expectPausedOnAFrame(page, startedAt);
  },
  async new_release_replaces_old(browser) {
    // A visitor who has the page's files kept comes back after a new
    // release (another page, another service worker and cache): the new
    // files are the ones shown.
    const folder = siteCopy("release");
    const { page } = await openPage(browser, { folder });
    await awaitServiceWorker(page);
    for (const name of readdirSync(folder))
      if (/^(index\.html|service-worker\.js)\./.test(name))
        rmSync(join(folder, name));
    const pageText = readFileSync(join(folder, "index.html"), "utf8");
    writeFileSync(join(folder, "index.html"), pageText.replace("<h1 id=\"heading\">colour-bands</h1>",
                                                                "<h1 id=\"heading\">colour-bands, released again</h1>"));
    const worker = readFileSync(join(folder, "service-worker.js"), "utf8");
    writeFileSync(join(folder, "service-worker.js"), worker.replace(/const cacheName = "([^"]*)"/,
                                                                    'const cacheName = "$1-next"'));
    await page.reload();
    const heading = await page.$eval("#heading", (h) => h.textContent);
    console.log(`the next visit shows "${heading}"`);
    if (!heading.includes("released again"))
      fail("the next visit shows the old release's page");
  },
  new_release_on_a_plain_host: needs({}, async (browser) => {
    // A host that sends no caching headers, its files dated days back, as
    // nginx serves a copy; the new page dated later than the last.
    await expectNewReleaseReached(browser, "plain", plainHost, 9, 2);
  }),
  new_release_dated_earlier_on_python_http_server: needs({}, async (browser) => {
    // Python's http.server, which answers a revalidation by dates alone: a
    // new release whose files are dated earlier than the last one's (a
    // rebuild dated from its commit, files copied with their dates).
    await expectNewReleaseReached(browser, "python", pythonHost, 2, 9);
  }),
  kept_copy_when_the_server_fails: needs({}, async (browser) => {
    // After one visit, a server that answers 503, then one that takes the
    // connection and never answers: each time, the kept release runs,
    // within a few seconds.
    const host = await plainHost(siteCopy("failing", (name) => /\.(br|gz)$/.test(name)));
    const { page } = await openPage(browser, { url: host.url });
    await awaitServiceWorker(page);
    for (const failing of [503, "silent"]) {
      host.failing = failing;
      const asked = Date.now();
      await page.reload({ timeout: 30000 }).catch(() => {});
      await start(page);
      const seconds = (Date.now() - asked) / 1000;
      console.log(`server ${failing}: the kept release runs after ${seconds.toFixed(1)} s`);
      if (seconds > 12)
        fail(`with the server ${failing}, the kept release took ${seconds.toFixed(1)} s`);
      await expectMoving(page);
    }
  }),
  // JavaScript turned off: a line says the page needs it, and no button
  // can be pressed. Only Chromium's driver reads a page whose scripts are
  // off (Firefox's reads it through them; plain WebDriver cannot turn
  // them off).
  without_javascript: needs({ engines: ["chromium"], launch: { scripts: false } }, async (browser) => {
    const page = await browser.newPage();
    const server = await serve(site);
    servers.push(server);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const text = await page.evaluate(() => document.body.innerText);
    if (!/needs JavaScript, which is off/.test(text))
      fail("the page does not say it needs JavaScript");
    const enabled = await page.$$eval("button", (buttons) => buttons.filter((b) => !b.hidden && !b.disabled).length);
    if (enabled > 0)
      fail(`without JavaScript, ${enabled} buttons look as if they could be pressed`);
  }),
  async page_script_missing(browser) {
    // The page's own script not there: the page still says, within a few
    // seconds, that it could not start and why, and offers no button.
    const folder = siteCopy("no-page-script", (name) => name.startsWith("page.js"));
    const { page } = await openPage(browser, { folder, running: false, waitFor: null });
    const seen = () => page.$eval("#not-started", (p) => getComputedStyle(p).display !== "none" &&
                                                       getComputedStyle(p).visibility === "visible" ? p.textContent : "");
    for (let tries = 0; tries < 40 && !(await seen()); ++tries)
      await sleep(200);
    const shown = await seen();
    console.log(`the page says "${shown}"`);
    if (!/could not start: its page script/.test(shown))
      fail("the page does not say its script did not run");
    if ((await pressable(page)).length > 0)
      fail(`without its script, ${(await pressable(page)).join(" and ")} can be pressed`);
    // The browser's own report of the missing script is the case itself.
    for (let i = messages.length - 1; i >= 0; --i)
      if (messages[i].startsWith("page error: ") && messages[i].includes("page.js"))
        messages.splice(i, 1);
  },
  async runtime_cut_short(browser) {
    // The runtime's script cut off halfway by the network.
    const folder = siteCopy("cut", (name) => name.startsWith("colour-bands.js"));
    const runtime = readFileSync(join(site, "colour-bands.js"));
    writeFileSync(join(folder, "colour-bands.js"), runtime.subarray(0, runtime.length >> 1));
    // The engine's own report of the parse error is the case itself; what
    // it says depends on where the cut falls.
    await expectCannotStart(browser, { folder }, "cut short",
                            /SyntaxError|expected|Unexpected|missing .* after|Invalid|nterminated/);
  },
  async wasm_missing(browser) {
    await expectCannotStart(browser, { folder: brokenSite("missing") }, "could not be loaded");
  },
  async wasm_damaged(browser) {
    await expectCannotStart(browser, { folder: brokenSite("damaged") }, "is damaged");
  },
  async opened_as_a_file(browser) {
    await expectCannotStart(browser, { url: pathToFileURL(join(site, "index.html")).href }, "scripts/web");
  },
};

if (browserName === "--firefox-profile") {
  rmSync(caseName, { recursive: true, force: true });
  await (await launchBrowser("firefox", {}, caseName)).close();
  process.exit(existsSync(join(caseName, "times.json")) ? 0 : 1);
}

// A copy, in the case's own folder, of the profile FIREFOX_PROFILE names,
// once Firefox has started with it.
const firefoxProfile = () => startedProfileCopy(browserName, join(work, "profile"));

const engine = browserName === "--list" ? caseName : browserName;
const ownCases = Object.fromEntries(Object.entries(cases).filter(([, run]) =>
  (run.engines ?? browserNames).includes(engine)));
current = caseToRun(ownCases, browserName === "--list" ? browserName : caseName);
site = builtSite(`${browserName} ${caseName}`);
({ serve } = await import("../../scripts/lib/serve.mjs"));
work = mkdtempSync(join(tmpdir(), "colour-bands-web-"));
// Where the run keeps one browser of this engine (SHARED_BROWSER names
// the file browser-host.mjs wrote) and the case asks nothing of how it
// starts: a fresh context of the case's own in it. A browser of its own
// otherwise.
async function browserForCase() {
  const file = process.env.SHARED_BROWSER;
  if (current.launch || current.ownBrowser || !file || !existsSync(file)) {
    const browser = await launchBrowser(browserName, current.launch, firefoxProfile());
    return { browser, end: () => browser.close() };
  }
  const shared = await connectBrowser(browserName, JSON.parse(readFileSync(file, "utf8")).endpoint);
  const context = await shared.createBrowserContext();
  return { browser: context, end: async () => { await context.close(); await shared.disconnect(); } };
}

const { browser, end } = await browserForCase();
let status = 0;
try {
  await current(browser);
  // The page's Content-Security-Policy let everything it does through.
  for (const page of new Set(pages)) {
    const violations = await page.evaluate(() => document.documentElement.dataset.violations || "").catch(() => "");
    if (violations)
      fail(`the page's policy was violated: ${violations}`);
  }
  const errors = messages.filter((text) => text.startsWith("page error"));
  if (errors.length > 0)
    fail("the page reported errors: " + errors.join("\n"));
  console.log(`PASS: ${browserName} ${caseName}`);
} catch (error) {
  console.log(`FAIL: ${browserName} ${caseName}: ${error.message}`);
  status = 1;
} finally {
  await end();
  for (const server of servers)
    server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
