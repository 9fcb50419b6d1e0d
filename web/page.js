// The page around colour-bands in the browser: where it draws, what the
// page says of it (loading, running, ended, or why it could not start),
// which keys reach it, and the taps and buttons that press its keys for a
// visitor without a keyboard.
"use strict";

const canvas = document.getElementById("canvas");
const statusLine = document.getElementById("status");
const messages = document.getElementById("messages");
const fullscreenButton = document.getElementById("fullscreen");
const endButton = document.getElementById("end");
const startButton = document.getElementById("start");

// waiting (for Start), loading, running (its mode set and a frame drawn),
// ended or failed; kept on the page too, for whoever drives it.
let state = "loading";
function enter(next) {
  state = next;
  document.body.dataset.state = next;
}

function say(text, failed = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("failed", failed);
}

// The controls that press the demo's keys: of use only while it can run.
function enableControls(enabled) {
  fullscreenButton.disabled = !enabled;
  endButton.disabled = !enabled;
}

function cannotStart(reason) {
  if (state === "ended" || state === "failed")
    return;
  enter("failed");
  enableControls(false);
  say("colour-bands could not start: " + reason, true);
}

// What went wrong, in a visitor's words, from what the runtime says.
function plainReason(what) {
  const text = String(what);
  if (/fetching of the wasm failed|failed to load wasm/.test(text))
    return "its program file, colour-bands.wasm, could not be loaded (it is missing, or the server refused it).";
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
// A tap or a click on the picture is Space; End is Escape.
canvas.addEventListener("pointerup", (event) => {
  if (event.button === 0)
    pressKey(" ", 32);
});
endButton.addEventListener("click", () => pressKey("Escape", 27));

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

var Module = {
  canvas: canvas,
  // The program writes only its two failure lines; the runtime's own
  // lines ("SDL_Quit called (and ignored)") go to the console alone.
  print: (text) => {
    console.log(text);
    if (/^Unable to /.test(text))
      messages.textContent += (messages.textContent ? "\n" : "") + text;
  },
  printErr: (text) => console.error(text),
  preRun: () => {
    // The program writes every pixel of every frame, and SDL_MapRGB gives
    // each one full alpha: no reading the canvas back on each lock, and
    // no second pass over the pixels to make them opaque.
    Module.screenIsReadOnly = true;
    SDL.defaults.opaqueFrontBuffer = false;
  },
  // After a whole turn of the main loop: the mode is set and a frame drawn.
  postMainLoop: () => {
    if (state !== "loading")
      return;
    enter("running");
    // The picture takes the keys; the page around it stays where it is.
    canvas.focus({ preventScroll: true });
    sayRunning();
  },
  onAbort: (what) => cannotStart(plainReason(what)),
  onExit: (status) => {
    if (state === "failed")
      return;
    enter("ended");
    enableControls(false);
    say("The demo ended at " + new Date().toLocaleTimeString() + " with status " + status + ".");
    document.body.dataset.exitStatus = String(status);
  },
};

// An abort, said on the page already, also rejects a promise that nothing
// waits on; that is not one more error. While the page loads, a fetch of
// the program file that fails in the network (no answer at all, where a
// server's refusal is an abort) rejects one the same way: the runtime
// asks for it, and nothing else waits on it.
window.addEventListener("unhandledrejection", (event) => {
  if (state === "loading" && event.reason instanceof TypeError)
    cannotStart("its program file, colour-bands.wasm, could not be fetched: the network failed, " +
                "or the server went away. Reload the page to try again.");
  if (state === "failed")
    event.preventDefault();
});

// The program comes as colour-bands.js and colour-bands.wasm, which a
// browser fetches only from a web server, not from a file opened from disk.
function loadProgram() {
  enter("loading");
  say("Loading colour-bands…");
  const program = document.createElement("script");
  program.src = "colour-bands.js";
  program.onerror = () => cannotStart("its script, colour-bands.js, could not be loaded.");
  document.body.appendChild(program);
}

// A visitor whose system asks for less motion chooses to start the moving
// picture: Start, by a click, a tap or the keyboard. Everyone else gets it
// at once.
function waitForStart() {
  enter("waiting");
  say("Your system asks for less motion, so the picture waits: Start starts it.");
  enableControls(false);
  startButton.hidden = false;
  startButton.addEventListener("click", () => {
    startButton.hidden = true;
    enableControls(true);
    loadProgram();
  }, { once: true });
  startButton.focus({ preventScroll: true });
}

// Once it has loaded, the page keeps its files for the next visit, with
// no network then (service-worker.js), and asks on every visit whether a
// new release has come, which then takes the next one. The browser offers
// to install it.
if ("serviceWorker" in navigator && location.protocol !== "file:")
  window.addEventListener("load", () => navigator.serviceWorker.register("service-worker.js")
    .then((registration) => registration.update()).catch(() => {}));

if (location.protocol === "file:") {
  enter("loading");
  cannotStart("this page is a file opened from disk, and browsers load its program only from a web server. " +
              "Serve its folder, for example with scripts/web, and open the address that prints.");
} else if (window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches) {
  waitForStart();
} else {
  loadProgram();
}
