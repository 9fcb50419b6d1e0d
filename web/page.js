// The page around colour-bands in the browser: where it draws, where its
// messages go, what the page says when it ends, and the keyboard as the
// desktop program sees it.
"use strict";

const canvas = document.getElementById("canvas");
const statusLine = document.getElementById("status");
const messages = document.getElementById("messages");

function say(text) {
  statusLine.textContent = text;
}

// Lines the program writes: its two failure messages among them.
function showMessage(text) {
  messages.textContent += (messages.textContent ? "\n" : "") + text;
}

// A held key reaches a page as a stream of repeated key-downs; the desktop
// program sees one press, so the repeats stop here, before SDL's own
// listener on the document.
window.addEventListener("keydown", (event) => {
  if (event.repeat) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
}, true);

// Keys go to the page as soon as it has the focus; a page opened without
// it (in the background, say) needs one click first.
function askForFocusIfNeeded() {
  if (!ended && !document.hasFocus())
    say("Click the picture to give it the keyboard.");
}
let ended = false;
canvas.addEventListener("click", () => {
  canvas.focus();
  if (!ended)
    say("Running.");
});
window.addEventListener("focus", () => { if (!ended) say("Running."); });
window.addEventListener("blur", askForFocusIfNeeded);

// Browsers grant full screen only on a user's gesture, such as this click.
document.getElementById("fullscreen").addEventListener("click", () => {
  canvas.requestFullscreen().catch((error) => showMessage("Full screen refused: " + error.message));
  canvas.focus();
});

var Module = {
  canvas: canvas,
  print: (text) => { console.log(text); showMessage(text); },
  printErr: (text) => { console.error(text); showMessage(text); },
  onRuntimeInitialized: () => {
    say("Running.");
    askForFocusIfNeeded();
  },
  onExit: (status) => {
    ended = true;
    const time = new Date().toLocaleTimeString();
    say("The demo ended at " + time + " with status " + status + ".");
    document.body.dataset.exitStatus = String(status);
  },
};
