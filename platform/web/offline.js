// The pages' service worker: every file of both pages is kept on the first
// visit, and each request is answered from the network while there is one
// (keeping the answer) and from what was kept when there is none, so that
// both pages work offline after one visit and a new build is seen at once
// online.
'use strict';
const kCache = 'mode13';
const kFiles = ['mode13.html', 'mode13.js', 'mode13-start.js', 'mode13-earth.js', 'mode13.webmanifest',
                'mode13.png', 'fli.html', 'fli.js', 'fli.webmanifest'];
// fli.html's WebP writer, kept too where the build has one.
const kOptional = ['fli-webp.js'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(kFiles).then(() => Promise.all(
    kOptional.map((f) => c.add(f).catch(() => {}))))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(fetch(e.request).then((r) => {
    if (r.ok) {
      const copy = r.clone();
      caches.open(kCache).then((c) => c.put(e.request, copy));
    }
    return r;
  }).catch(() => caches.match(e.request, { ignoreSearch: true }).then((r) => r || Response.error())));
});
