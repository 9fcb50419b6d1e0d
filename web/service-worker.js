// Keeps the site's files, so that a visitor who has opened the page once
// can open it again with no network, and watch the same frames. The cache
// is named from the release and from the files themselves (scripts/web
// fills in CACHE_NAME): a new release is a new service worker, which on
// the visitor's next visit takes the new files and drops the old ones.
"use strict";

const cacheName = "@CACHE_NAME@";
const files = ["./", "index.html", "page.js", "colour-bands.js", "colour-bands.wasm", "colour-bands.png",
               "colour-bands-192.png", "colour-bands-512.png", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept file where there is one, the network otherwise.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET")
    return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
