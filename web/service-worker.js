// Keeps the site's files, so that a visitor who has opened the page once
// can open it again with no network, and watch the same frames. Online,
// every file comes from the server, as it is now, and is kept again: a
// new release is what the next visit shows. The cache is named from the
// release and from the files themselves (scripts/web fills in CACHE_NAME):
// a new release is a new service worker too, which drops the old cache.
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

// The server's file, kept for later; with no network, the kept one.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET")
    return;
  event.respondWith(fetch(event.request)
    .then((response) => {
      if (response.ok) {
        const kept = response.clone();
        event.waitUntil(caches.open(cacheName).then((cache) => cache.put(event.request, kept)));
      }
      return response;
    })
    .catch(() => caches.open(cacheName)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((kept) => kept || Response.error())));
});
