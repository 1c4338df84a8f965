// The site's offline cache: every file of the site is kept on install, answered from the cache
// and refreshed from the network behind it, so the programs start without a network.
'use strict';
const CACHE = 'rufo-site';
const FILES = ['./', 'index.html', 'offline.js'];
for (const p of ['rufo2', 'rufo1', 'mapedit']) FILES.push(p + '.js', p + '.wasm', p + '.data');

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => { e.waitUntil(self.clients.claim()); });
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.open(CACHE).then(async (c) => {
    const kept = await c.match(e.request, {ignoreSearch: true});
    const fresh = fetch(e.request).then((r) => {
      if (r.ok && new URL(e.request.url).search === '') c.put(e.request, r.clone());
      return r;
    });
    if (kept) { fresh.catch(() => {}); return kept; }
    return fresh;
  }));
});
