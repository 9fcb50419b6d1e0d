// WebKit, Safari's engine, as Debian has it: WebKitGTK's MiniBrowser on a
// virtual X server of its own, driven over plain W3C WebDriver by Debian's
// WebKitWebDriver, with nothing from npm. launchWebKit() resolves to a
// browser with the calls the browser tests make of puppeteer's: one page
// at a time (WebKitWebDriver takes one session), goto, reload, evaluate,
// $eval, $$eval, waitForFunction, setViewport, focus, click, the keyboard
// and the touch screen.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const miniBrowser = process.env.MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// WebDriver's names of the keys the tests press, by puppeteer's names.
const keyValues = { Escape: "\uE00C", Shift: "\uE008", Control: "\uE009", Enter: "\uE007", Tab: "\uE004",
                    Backspace: "\uE003", ArrowLeft: "\uE012", ArrowDown: "\uE015", PageDown: "\uE00F",
                    F2: "\uE032", KeyA: "a", Digit7: "7" };
const keyValue = (key) => keyValues[key] || key;

// The code of FN, called in the page with ARGS, as WebDriver's script body.
const body = (fn, args) => `return (${fn}).apply(null, ${JSON.stringify(args)});`;

async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"],
                     { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  let number = "";
  for await (const chunk of xvfb.stdio[3]) {
    number += chunk;
    if (number.includes("\n"))
      break;
  }
  return { xvfb, display: ":" + number.trim() };
}

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// GTK's settings of a user who asks for reduced motion, which WebKitGTK
// reads for prefers-reduced-motion: a settings file in a configuration
// folder of the browser's own.
function reducedMotionConfig() {
  const folder = mkdtempSync(join(tmpdir(), "colour-bands-webkit-"));
  mkdirSync(join(folder, "gtk-3.0"));
  writeFileSync(join(folder, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
  return folder;
}

// WebKit on a display of its own; with reducedMotion, as a user's who asks
// for reduced motion.
export async function launchWebKit({ reducedMotion = false } = {}) {
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const config = reducedMotion ? reducedMotionConfig() : null;
  // Painted without accelerated compositing: with no GPU, WebKitGTK
  // composites through Mesa's software OpenGL, about three times the
  // processor time a case takes painting plainly. Chromium, likewise,
  // runs without its GPU (--disable-gpu).
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display, WEBKIT_DISABLE_COMPOSITING_MODE: "1",
           ...(config ? { XDG_CONFIG_HOME: config } : {}) },
    stdio: "ignore" });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, payload) {
    const response = await fetch(base + path, { method, headers: { "Content-Type": "application/json" },
                                                body: payload && JSON.stringify(payload) });
    const answer = await response.json();
    if (!response.ok)
      throw new Error(`WebDriver ${method} ${path}: ${answer.value?.message || response.status}`);
    return answer.value;
  }
  // The driver takes a moment to listen.
  let session = null;
  for (let tries = 0; session === null; ++tries) {
    try {
      session = await call("POST", "/session", { capabilities: { alwaysMatch: {
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
      } } });
    } catch (error) {
      if (tries >= 50)
        throw error;
      await sleep(100);
    }
  }
  const id = session.sessionId;
  const run = (script) => call("POST", `/session/${id}/execute/sync`, { script, args: [] });
  const evaluate = (fn, ...args) => run(body(fn, args));
  // FN called with what SELECTOR finds, as code of its own: the page's
  // policy lets no script turn a string into code (new Function).
  const withFound = (found, fn, args) => run(`return (${fn}).apply(null, [${found}, ...${JSON.stringify(args)}]);`);
  const keys = (actions) => call("POST", `/session/${id}/actions`, { actions: [{ type: "key", id: "keyboard", actions }] });
  // A press of a mouse button or a finger at X, Y of the page.
  const pointer = (type, x, y) => call("POST", `/session/${id}/actions`, { actions: [{
    type: "pointer", id: type, parameters: { pointerType: type }, actions: [
      { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
      { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] }] });
  // The centre of what SELECTOR finds, scrolled into view first, as
  // puppeteer's click does: a pointer presses only what is on the screen.
  const centre = (selector) => evaluate((s) => {
    const element = document.querySelector(s);
    element.scrollIntoView({ block: "nearest", inline: "nearest" });
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, selector);
  const down = new Set();
  const page = {
    on() {}, // WebDriver tells of no console lines, errors or responses
    goto: (url) => call("POST", `/session/${id}/url`, { url }),
    // The window made as large as it must be for the page to get WIDTH x
    // HEIGHT; WebDriver sizes the window, frame and all. On a busy machine
    // the page takes its new size a while after the window: each size
    // asked for is given two seconds to arrive.
    async setViewport({ width, height }) {
      const inner = () => evaluate(() => ({ width: innerWidth, height: innerHeight }));
      for (let tries = 0; tries < 3; ++tries) {
        let now = await inner();
        if (now.width === width && now.height === height)
          return;
        const outer = await call("GET", `/session/${id}/window/rect`);
        await call("POST", `/session/${id}/window/rect`, { width: outer.width + width - now.width,
                                                           height: outer.height + height - now.height });
        for (let waits = 0; waits < 20 && (now.width !== width || now.height !== height); ++waits) {
          await sleep(100);
          now = await inner();
        }
      }
      const now = await inner();
      if (now.width !== width || now.height !== height)
        throw new Error(`WebKit's window gives no ${width} x ${height} page`);
    },
    focus: (selector) => evaluate((s) => document.querySelector(s).focus(), selector),
    click: async (selector) => { const { x, y } = await centre(selector); await pointer("mouse", x, y); },
    touchscreen: { tap: (x, y) => pointer("touch", x, y) },
    reload: () => call("POST", `/session/${id}/refresh`, {}),
    evaluate,
    $eval: (selector, fn, ...args) => withFound(`document.querySelector(${JSON.stringify(selector)})`, fn, args),
    $$eval: (selector, fn, ...args) =>
      withFound(`[...document.querySelectorAll(${JSON.stringify(selector)})]`, fn, args),
    async waitForFunction(fn, { timeout = 30000 } = {}, ...args) {
      const until = Date.now() + timeout;
      for (;;) {
        if (await evaluate(fn, ...args))
          return;
        if (Date.now() > until)
          throw new Error("waitForFunction timed out");
        await sleep(100);
      }
    },
    keyboard: {
      press: (key) => keys([{ type: "keyDown", value: keyValue(key) }, { type: "keyUp", value: keyValue(key) }]),
      async down(key) {
        if (!down.has(key)) {
          down.add(key);
          return keys([{ type: "keyDown", value: keyValue(key) }]);
        }
        // WebDriver sends a key that is down already no second key-down;
        // a held key's repeats, as the engine would send them, are made
        // here (key-downs marked as repeats, to the focused element).
        return evaluate((k) => document.activeElement.dispatchEvent(new KeyboardEvent("keydown", {
          key: k, code: k === " " ? "Space" : k, repeat: true, bubbles: true, cancelable: true })), key);
      },
      up(key) {
        down.delete(key);
        return keys([{ type: "keyUp", value: keyValue(key) }]);
      },
    },
    close: async () => {},
  };
  return {
    newPage: async () => page,
    async close() {
      await call("DELETE", `/session/${id}`).catch(() => {});
      driver.kill();
      xvfb.kill();
      if (config)
        rmSync(config, { recursive: true, force: true });
    },
  };
}
