// What the program does for the page around it in the browser (web/page.js).
#pragma once

// Has SDL put each frame on the canvas just as the program drew it: the
// program writes every pixel of every frame, each with full alpha
// (SDL_MapRGB), so SDL need neither read the canvas back on each lock nor
// make a second pass over the pixels to make them opaque.
void show_screen_as_drawn();

// Tells the page, the first time it is called, that the program runs: its
// mode is set and a frame drawn. The page hears it as the event
// "colour-bands-running" on its document.
void tell_page_it_runs();
