// Keeps the site's files, so that a visitor who has opened the page once
// can open it again with no network, or with a server that fails, and
// watch the same frames. Online, every file comes from the server as it is
// now, fetched whole past the browser's own cache whatever the caching
// headers say (a host that sends none would have that cache answer with
// the old release for days, and one that judges by dates alone answers a
// revalidation with "not modified" for a new release dated earlier than
// the last), and is kept again: a new release is what the next visit
// shows. The cache is named from the release and from the
// files themselves (scripts/web fills in CACHE_NAME): a new release is a
// new service worker too, which drops the old cache.
"use strict";

const cacheName = "@CACHE_NAME@";
const files = ["./", "index.html", "page.js", "colour-bands.js", "colour-bands.wasm", "colour-bands.png",
               "colour-bands-192.png", "colour-bands-512.png", "manifest.webmanifest"];
// How long the server has to start answering before the kept file is
// used instead; once it has kept the page waiting that long, the kept
// files are used at once for a while, and the server's answers, when they
// come, kept for the next visit.
const patience = 4000;
const slowServerWhile = 30000;
let slowUntil = 0;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: "no-store" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

const keptCopy = (request) => caches.open(cacheName).then((cache) => cache.match(request, { ignoreSearch: true }));

// The server's file, asked of the server and kept for later. The kept one
// instead where the network fails, the server answers with an error of
// its own (5xx), or it has not answered within the patience above; with
// nothing kept, the server's answer, whatever it is, or the network's
// failure.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET")
    return;
  const fromServer = fetch(event.request, { cache: "no-store" }).then((response) => {
    if (response.ok) {
      const kept = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(event.request, kept)));
    }
    return response;
  });
  event.waitUntil(fromServer.catch(() => {}));
  const wait = Date.now() < slowUntil ? 0 : patience;
  const slow = new Promise((late) => setTimeout(late, wait, "late"));
  event.respondWith(Promise.race([fromServer, slow]).then(
    async (answer) => {
      if (answer !== "late" && answer.status < 500)
        return answer;
      if (answer === "late")
        slowUntil = Date.now() + slowServerWhile;
      const kept = await keptCopy(event.request);
      return kept || (answer === "late" ? fromServer : answer);
    },
    async () => (await keptCopy(event.request)) || Response.error()));
});
