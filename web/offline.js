// The site's offline cache: each version of the site (its stamp, written by the build) is kept
// whole in a cache of its own. The page and the programs are answered from the cache of the
// version installed, whatever the address's parameters (a ?game= bookmark is index.html), so
// they start without a network; a changed stamp makes the browser install the new version
// behind the running one, and the page says when it is ready.
// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
const VERSION = '@RUFO_SITE_VERSION@';
const CACHE = 'rufo-site-' + VERSION;
const FILES = ['index.html', 'offline.js'];
for (const p of ['rufo2', 'rufo1', 'mapedit']) FILES.push(p + '.js', p + '.wasm', p + '.data');

self.addEventListener('install', (e) => {
  // Fetched past the browser's HTTP cache, so that the version is whole and new.
  e.waitUntil(caches.open(CACHE)
    .then((c) => c.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('rufo-site') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The file of the site an address names (the page for the site's folder itself), or null.
function siteFile(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  const name = siteFile(new URL(e.request.url));
  if (!name) return;  // anything else (an input script) goes to the network as it is
  e.respondWith(caches.open(CACHE).then(async (c) => {
    const kept = await c.match(name);
    return kept || fetch(e.request);
  }));
});
