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

// loading, running (its mode set and a frame drawn), ended or failed;
// kept on the page too, for whoever drives it.
let state = "loading";
function enter(next) {
  state = next;
  document.body.dataset.state = next;
}

function say(text, failed = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("failed", failed);
}

function cannotStart(reason) {
  if (state === "ended" || state === "failed")
    return;
  enter("failed");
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
    canvas.focus();
  });
}

// Keys reach the page only while it has the focus.
function sayRunning() {
  if (state === "running")
    say(document.hasFocus() ? "Running." : "Running; keys reach it once this page has the focus.");
}
window.addEventListener("focus", sayRunning);
window.addEventListener("blur", sayRunning);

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
    canvas.focus();
    sayRunning();
  },
  onAbort: (what) => cannotStart(plainReason(what)),
  onExit: (status) => {
    if (state === "failed")
      return;
    enter("ended");
    say("The demo ended at " + new Date().toLocaleTimeString() + " with status " + status + ".");
    document.body.dataset.exitStatus = String(status);
  },
};

// An abort, said on the page already, also rejects a promise that nothing
// waits on; that is not one more error.
window.addEventListener("unhandledrejection", (event) => {
  if (state === "failed")
    event.preventDefault();
});

// The program comes as colour-bands.js and colour-bands.wasm, which a
// browser fetches only from a web server, not from a file opened from disk.
enter("loading");
if (location.protocol === "file:") {
  cannotStart("this page is a file opened from disk, and browsers load its program only from a web server. " +
              "Serve its folder, for example with scripts/web, and open the address that prints.");
} else {
  const program = document.createElement("script");
  program.src = "colour-bands.js";
  program.onerror = () => cannotStart("its script, colour-bands.js, could not be loaded.");
  document.body.appendChild(program);
}
