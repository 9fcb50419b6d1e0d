// The page around colour-bands in the browser: where it draws, when it
// starts (only once the visitor, warned, presses Start), what the page
// says of it (waiting, running, paused, ended, or why it could not start),
// which keys reach it, and the taps and buttons that press its keys for a
// visitor without a keyboard.
"use strict";

// The page's script runs: the line that says it did not stays away.
document.documentElement.classList.add("scripted");

const canvas = document.getElementById("canvas");
const statusLine = document.getElementById("status");
const messages = document.getElementById("messages");
const fullscreenButton = document.getElementById("fullscreen");
const endButton = document.getElementById("end");
const startButton = document.getElementById("start");
const pauseButton = document.getElementById("pause");
const againButton = document.getElementById("again");

// waiting (for Start; the program loads meanwhile), loading (Start
// pressed, the program not ready yet), running (its mode set and a frame
// drawn), ended or failed; kept on the page too, for whoever drives it.
let state = "waiting";
function enter(next) {
  state = next;
  document.body.dataset.state = next;
}

function say(text, failed = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("failed", failed);
}

// The controls that press the demo's keys, of use only while it runs;
// End, from the first moment to the end.
function enableControls(running) {
  pauseButton.disabled = !running;
  fullscreenButton.disabled = !running;
  endButton.disabled = state === "ended" || state === "failed";
}

// After the end or a failed start: nothing to press but Run again, which
// takes the focus, and does what a reload does. It is brought into view,
// with the line above it that says why, where the page has scrolled.
function offerAgain() {
  startButton.disabled = true;
  enableControls(false);
  againButton.hidden = false;
  againButton.focus();
  statusLine.scrollIntoView({ block: "nearest" });
  againButton.scrollIntoView({ block: "nearest" });
}
againButton.addEventListener("click", () => location.reload());

function cannotStart(reason) {
  if (state === "ended" || state === "failed")
    return;
  enter("failed");
  say("colour-bands could not start: " + reason, true);
  offerAgain();
}

// Whether the runtime gave up for want of its program file.
const programFileNotLoaded = (what) => /fetching of the wasm failed|failed to load wasm/.test(String(what));

// Why the program file did not load: some runtimes say the same of a
// server's refusal and of a request the network lost, so the page asks
// the server once more itself. An answer that is no refusal is a network
// that failed meanwhile.
const networkFailed = "its program file, colour-bands.wasm, could not be fetched: the network failed, " +
                      "or the server went away. Reload the page to try again.";
function sayWhyProgramFileNotLoaded() {
  fetch("colour-bands.wasm", { method: "HEAD", cache: "no-store" }).then(
    (answer) => cannotStart(answer.ok ? networkFailed : "its program file, colour-bands.wasm, could not be " +
                                                        "loaded (it is missing, or the server refused it)."),
    () => cannotStart(networkFailed));
}

// What went wrong, in a visitor's words, from what the runtime says.
function plainReason(what) {
  const text = String(what);
  if (/CompileError/.test(text))
    return "its program file, colour-bands.wasm, is damaged: it is not a WebAssembly program.";
  if (/LinkError/.test(text))
    return "its program file, colour-bands.wasm, does not belong with this page's colour-bands.js.";
  return "the program stopped with an error (" + text + ").";
}

// Space and Escape are the program's keys; every other key, Space on one
// of the page's controls (which it presses), and every key once the demo
// is over stay the browser's: they are kept from SDL, which would cancel
// them, and their own action (Tab, scrolling, the browser's shortcuts)
// goes on. A held key reaches a page as a stream of repeated key-downs;
// the desktop program sees one press, so the repeats of its keys stop
// here too.
function isSpace(event) {
  return event.key === " " || event.key === "Spacebar";
}
function isEscape(event) {
  return event.key === "Escape" || event.key === "Esc";
}
function onControl(event) {
  return event.target instanceof Element && event.target.closest("button, a, input, select, textarea") !== null;
}
function sortKey(event) {
  const forProgram = isEscape(event) || (isSpace(event) && !onControl(event));
  if (state !== "running" || !forProgram) {
    event.stopImmediatePropagation();
  } else if (event.repeat) {
    event.preventDefault();
    event.stopImmediatePropagation();
  } else if (event.type === "keydown" && isSpace(event)) {
    // Each Space that reaches the program pauses or resumes it.
    paused = !paused;
    sayRunning();
  }
}
for (const type of ["keydown", "keypress", "keyup"])
  window.addEventListener(type, sortKey, true);

// Presses one of the program's keys for a visitor without a keyboard: the
// same key-down and key-up that the keyboard gives SDL.
function pressKey(key, keyCode) {
  for (const type of ["keydown", "keyup"]) {
    const event = new KeyboardEvent(type, { key, code: key === " " ? "Space" : key, bubbles: true, cancelable: true });
    // SDL 1.2 in the browser reads the legacy key code, which a made event lacks.
    Object.defineProperty(event, "keyCode", { value: keyCode });
    document.dispatchEvent(event);
  }
}
// A tap or a click on the picture is Space, and so is Pause; End is
// Escape, and before the program runs, the end of it: it never draws.
canvas.addEventListener("pointerup", (event) => {
  if (event.button === 0 && state === "running")
    pressKey(" ", 32);
});
pauseButton.addEventListener("click", () => pressKey(" ", 32));
endButton.addEventListener("click", () => {
  if (state === "running") {
    pressKey("Escape", 27);
  } else if (state === "waiting" || state === "loading") {
    enter("ended");
    say("Ended before it started: nothing was drawn.");
    offerAgain();
  }
});

// Full screen, where the browser has it (not an iPhone's Safari); it is
// granted only on a gesture, such as this click.
const requestFullscreen = canvas.requestFullscreen || canvas.webkitRequestFullscreen;
if (!requestFullscreen) {
  fullscreenButton.hidden = true;
} else {
  fullscreenButton.addEventListener("click", () => {
    const refused = (error) => say("Full screen was refused: " + error.message);
    try {
      const asked = requestFullscreen.call(canvas);
      if (asked && asked.catch)
        asked.catch(refused);
    } catch (error) {
      refused(error);
    }
    canvas.focus({ preventScroll: true });
  });
}

// Whether the picture stands still: every Space the program is given
// turns it, as it turns the program's own.
let paused = false;

// Running or paused; keys reach the page only while it has the focus.
function sayRunning() {
  if (state !== "running")
    return;
  pauseButton.textContent = paused ? "Resume" : "Pause";
  const now = paused ? "Paused." : "Running.";
  say(document.hasFocus() ? now : now.replace(".", "; keys reach it once this page has the focus."));
}
window.addEventListener("focus", sayRunning);
window.addEventListener("blur", sayRunning);

// The runtime's SDL listens for the page's "unload", to hand the program a
// quit as it goes. That event is deprecated, and a listener for it keeps
// the page out of the browser's back/forward cache; the page going away
// takes the program with it all the same. This one registration, and no
// other, is left out.
const addWindowListener = window.addEventListener;
window.addEventListener = function (type, ...rest) {
  if (type !== "unload")
    addWindowListener.call(this, type, ...rest);
};

// Whether the runtime is ready to run the program, and whether the
// visitor has asked for it.
let ready = false;
let asked = false;
function startWhenBoth() {
  if (ready && asked && state === "loading")
    Module.callMain([]);
}

// The runtime's documented settings; it reads only those its build lists
// (INCOMING_MODULE_JS_API in CMakeLists.txt), so a new one goes there too.
var Module = {
  canvas: canvas,
  // Loaded at once, started on Start.
  noInitialRun: true,
  onRuntimeInitialized: () => {
    ready = true;
    clearTimeout(watchdog);
    startWhenBoth();
  },
  // The program writes only its two failure lines; the runtime's own
  // lines ("SDL_Quit called (and ignored)") go to the console alone.
  print: (text) => {
    console.log(text);
    if (/^Unable to /.test(text))
      messages.textContent += (messages.textContent ? "\n" : "") + text;
  },
  printErr: (text) => console.error(text),
  onAbort: (what) => {
    aborted = true;
    if (programFileNotLoaded(what))
      sayWhyProgramFileNotLoaded();
    else
      cannotStart(plainReason(what));
  },
  onExit: (status) => {
    if (state === "failed")
      return;
    enter("ended");
    say("The demo ended at " + new Date().toLocaleTimeString() + " with status " + status + ".");
    document.body.dataset.exitStatus = String(status);
    offerAgain();
  },
};

// The program says so once its mode is set and a frame drawn.
document.addEventListener("colour-bands-running", () => {
  if (state !== "loading")
    return;
  enter("running");
  enableControls(true);
  // The picture takes the keys, and is brought into view where the page
  // is too small for all of it; otherwise the page stays where it is.
  canvas.focus({ preventScroll: true });
  canvas.scrollIntoView({ block: "nearest" });
  sayRunning();
  keepForNextVisit();
});

// An abort, said on the page already, also rejects a promise that nothing
// waits on; that is not one more error. While the page loads, a fetch of
// the program file that fails in the network (no answer at all, where a
// server's refusal is an abort) rejects one the same way: the runtime
// asks for it, and nothing else waits on it.
window.addEventListener("unhandledrejection", (event) => {
  if ((state === "waiting" || state === "loading") && event.reason instanceof TypeError)
    cannotStart(networkFailed);
  if (state === "failed")
    event.preventDefault();
});

// A runtime cut short by the network is a script that does not parse,
// which is no abort: what a runtime throws as it aborts is said already.
// A script that does not parse says so as it is run, before its load
// event; what the runtime throws once loaded is no damage of the file.
let aborted = false;
let programLoaded = false;
window.addEventListener("error", (event) => {
  if (!aborted && !programLoaded && typeof event.filename === "string" && /colour-bands\.js$/.test(event.filename))
    cannotStart("its script, colour-bands.js, is damaged or was cut short by the network. " +
                "Reload the page to try again.");
});

// The program comes as colour-bands.js and colour-bands.wasm, which a
// browser fetches only from a web server, not from a file opened from
// disk. They load while the page waits for Start; a runtime that has not
// started within a while once its script is in is said to have failed.
let watchdog = 0;
function loadProgram() {
  const program = document.createElement("script");
  program.src = "colour-bands.js";
  program.onerror = () => cannotStart("its script, colour-bands.js, could not be loaded.");
  program.onload = () => {
    programLoaded = true;
    watchdog = setTimeout(() => cannotStart("its program did not start within 10 seconds. " +
                                            "Reload the page to try again."), 10000);
  };
  document.body.appendChild(program);
}

// Every visitor is warned first, and chooses to start the moving picture:
// Start, by a click, a tap or the keyboard, has the focus. A visitor whose
// system asks for less motion is told that is why it waits.
function waitForStart() {
  enter("waiting");
  const lessMotion = window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches;
  say(lessMotion ? "Your system asks for less motion, so the picture waits: Start starts it."
                 : "The picture waits for you: Start starts it.");
  startButton.disabled = false;
  enableControls(false);
  startButton.addEventListener("click", () => {
    if (state !== "waiting")
      return;
    startButton.disabled = true;
    startButton.hidden = true;
    enter("loading");
    say("Starting colour-bands…");
    asked = true;
    startWhenBoth();
  });
  startButton.focus();
  startButton.scrollIntoView({ block: "nearest" });
}

// Once it has drawn its first frame (not before: the first visit's network
// is the program's), the page keeps its files for the next visit, with no
// network then or a server that fails (service-worker.js), and asks on
// every visit whether a new release has come, which then takes the next
// one. It links its app manifest then too, with which the browser offers
// to install it: the manifest and the icon the browser fetches for it
// would take the first visit's network as well.
let kept = false;
function keepForNextVisit() {
  if (kept)
    return;
  kept = true;
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  manifest.href = "manifest.webmanifest";
  document.head.appendChild(manifest);
  if (!("serviceWorker" in navigator))
    return;
  navigator.serviceWorker.register("service-worker.js").then((registration) => registration.update())
    .catch(() => {});
}

// A violation of the page's Content-Security-Policy, kept on the page for
// whoever drives it.
document.addEventListener("securitypolicyviolation", (event) => {
  const seen = document.documentElement.dataset.violations;
  document.documentElement.dataset.violations = (seen ? seen + "\n" : "") +
    event.violatedDirective + " " + event.blockedURI;
});

if (location.protocol === "file:") {
  cannotStart("this page is a file opened from disk, and browsers load its program only from a web server. " +
              "Serve its folder, for example with scripts/web, and open the address that prints.");
} else {
  waitForStart();
  loadProgram();
}
