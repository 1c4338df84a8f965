// The browser build in a real browser (Debian's Chromium, headless, driven by playwright-core):
// scripted runs in virtual time must show the native headless run's pictures pixel for pixel;
// in real time the title shows at once, typed keys start a game, the game keeps the wall clock's
// pace at a small cost; the page keeps the browser's own keys and goes fullscreen; a phone's
// touch pad and a controller play; every failure to load shows its message; a new version
// arrives through the offline cache; a link writes no file; damaged storage is repaired from
// the page; the editor's files survive a reload and go in and out of the page, junk refused.
//   node tests/web/browser_test.mjs NATIVE_BUILD SITE_DIR
// SPDX-License-Identifier: GPL-2.0-or-later
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [nativeBuild, site] = process.argv.slice(2).map((p) => path.resolve(p));
if (!nativeBuild || !site) {
  console.error('usage: node browser_test.mjs NATIVE_BUILD SITE_DIR');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rufo-web-'));
let failures = 0;

function check(ok, what) {
  console.log((ok ? 'ok      ' : 'FAILED  ') + what);
  if (!ok) failures++;
}

// ---- PNG pictures as RGB, whatever filters the writer chose ----

function decodePng(buf) {
  let at = 8, width = 0, height = 0, type = 0, palette = null;
  const idat = [];
  while (at < buf.length) {
    const n = buf.readUInt32BE(at), kind = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + n);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      type = data[9];
      if (data[8] !== 8) throw new Error('only 8-bit PNGs are read here');
    } else if (kind === 'PLTE') palette = data;
    else if (kind === 'IDAT') idat.push(data);
    at += 12 + n;
  }
  const bpp = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= bpp ? out[y * stride + x - bpp] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? out[(y - 1) * stride + x - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = (v + p) & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) {
    if (type === 3) palette.copy(rgb, i * 3, out[i] * 3, out[i] * 3 + 3);
    else out.copy(rgb, i * 3, i * bpp, i * bpp + 3);
  }
  return { width, height, rgb };
}

// The first differing pixel of two RGB pictures, or null when they are the same.
function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `sizes ${a.width}x${a.height} and ${b.width}x${b.height}`;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      const p = i / 3;
      return `pixel (${p % a.width}, ${Math.floor(p / a.width)})`;
    }
  }
  return null;
}

// ---- The site and the test's own files, served from 127.0.0.1 ----

const fixtures = path.join(work, 'fixtures');
fs.mkdirSync(fixtures);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
// /fixtures/ holds the test's files; /copy/ and /broken/ are copies of the site that the checks
// change (a new version, a missing file).
const copies = { copy: path.join(work, 'copy'), broken: path.join(work, 'broken') };
for (const dir of Object.values(copies)) fs.cpSync(site, dir, { recursive: true });
fs.rmSync(path.join(copies.broken, 'rufo1.data'));
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  const top = url.pathname.split('/')[1];
  const base = top === 'fixtures' ? work : copies[top] ? work : site;
  const file = path.join(base, path.normalize(decodeURIComponent(url.pathname)).replace(/^\/+/, '') || 'index.html');
  if (!file.startsWith(base) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  res.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });

async function openPage(query, options) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 }, ...options });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('  page error: ' + e.message));
  await page.goto(`${origin}/index.html?${query}`);
  return { context, page };
}

// The test harness's run of a program (options that write files allowed, in a folder of its own)
// from the page without parameters.
async function openRun(game, args, options, input) {
  const { context, page } = await openPage('', options);
  await page.evaluate(([g, a, i]) => { rufoRunForTest(g, a, i); }, [game, args, input]);
  return { context, page };
}

// A file of the page's file system, or null.
function pageFile(page, file) {
  return page.evaluate((p) => {
    try { return Array.from(Module.FS.readFile(p)); } catch (e) { return null; }
  }, file).then((b) => (b ? Buffer.from(b) : null));
}

// The frame lines of a trace the page wrote.
async function traceFrames(page, file) {
  const bytes = await pageFile(page, file);
  return bytes ? bytes.toString().split('\n').filter((l) => l.startsWith('{"ms"')).map((l) => JSON.parse(l)) : [];
}

// The texts of the page's notices.
const notices = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.notice')).map((n) => n.textContent));

// CPU time (user and system, in seconds) of the browser's processes together: every process
// started under this one.
function browserCpu() {
  const root = process.pid, parent = new Map(), ticks = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(d)) continue;
    try {
      const f = fs.readFileSync(`/proc/${d}/stat`, 'latin1').split(') ')[1].split(' ');
      parent.set(+d, +f[1]);
      ticks.set(+d, +f[11] + +f[12]);
    } catch (e) { /* gone meanwhile */ }
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    if (pid === root) continue;
    for (let p = pid; p > 1; p = parent.get(p)) if (p === root) { sum += t; break; }
  }
  return sum / 100;  // clock ticks of 10 ms
}

// The main thread's busy share and the browser's CPU share over ms of the page's life.
async function cpuOver(page, cdp, ms) {
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await taskTime(), c0 = browserCpu(), w0 = Date.now();
  await page.waitForTimeout(ms);
  const t1 = await taskTime(), c1 = browserCpu(), w1 = Date.now();
  const wall = (w1 - w0) / 1000;
  return { main: (t1 - t0) / wall, all: (c1 - c0) / wall };
}
const percent = (v) => (v * 100).toFixed(1) + '%';

// Presses (with press) until the options page shows its menu (the pad's menu keys are shown
// then, whether or not the pad is), so that a slow start does not lose the key; true once shown.
async function untilMenu(page, press) {
  for (let i = 0; i < 6; i++) {
    await page.waitForTimeout(1000);
    await press();
    const shown = await page.waitForFunction(() => document.getElementById('pad').classList.contains('menu'), null, { timeout: 1500 })
      .then(() => true, () => false);
    if (shown) return true;
  }
  return false;
}

// The canvas as RGB, read in the page.
async function canvasPicture(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  const rgb = Buffer.alloc((data.length / 4) * 3);
  for (let i = 0; i < data.length / 4; i++) {
    rgb[i * 3] = data[i * 4];
    rgb[i * 3 + 1] = data[i * 4 + 1];
    rgb[i * 3 + 2] = data[i * 4 + 2];
  }
  return { width: 320, height: 200, rgb };
}

// Polls until the canvas shows want, up to ms; the last difference when it never does.
async function waitForPicture(page, want, ms) {
  const end = Date.now() + ms;
  let diff = 'nothing shown';
  while (Date.now() < end) {
    diff = firstDifference(await canvasPicture(page), want);
    if (!diff) return null;
    await page.waitForTimeout(50);
  }
  return diff;
}

// ---- Scripted runs: the same input in virtual time, natively headless and in the page ----

const scripted = [
  {
    game: 'rufo2', data: 'rufo2', quitAt: 12500, shots: [1500, 4500, 7000, 12000],
    script: '# the title skipped, a game from the options page, a walk and a jump\n' +
      '3000 down 57\n3050 up 57\n5000 type 1\n9000 down 45\n10500 up 45\n11000 down 57\n11100 up 57\n',
  },
  {
    game: 'rufo1', data: 'rufo1', quitAt: 14000, shots: [800, 3000, 6000, 13500],
    script: '# keys through the title and the options page, then a walk left\n' +
      '2000 down 57\n2050 up 57\n4000 type 1\n10000 down 44\n12000 up 44\n',
  },
  {
    game: 'mapedit', data: 'rufo2', quitAt: 9000, shots: [1500, 6400, 8500],
    script: '# the maps menu, a new map named T, a block chosen from the grid and dragged over cells\n' +
      '2000 type 2\n3000 type 1\n4500 type T\n5000 down 28\n5050 up 28\n6000 type c\n' +
      '6500 mouse 100 50\n6600 button down\n6700 button up\n' +
      '7500 mouse 40 40\n7600 button down\n7700 mouse 120 40\n7800 button up\n',
  },
];

for (const run of scripted) {
  const dir = path.join(work, 'native-' + run.game);
  fs.mkdirSync(dir);
  for (const f of fs.readdirSync(path.join(nativeBuild, 'data', run.data))) {
    if (run.game !== 'mapedit' || f === 'BLOCKS') fs.copyFileSync(path.join(nativeBuild, 'data', run.data, f), path.join(dir, f));
  }
  const input = path.join(fixtures, run.game + '.txt');
  fs.writeFileSync(input, run.script);
  const shotArgs = run.shots.map((ms) => `--screenshot=${ms}:${path.join(dir, `shot-${ms}.png`)}`);
  execFileSync(path.join(nativeBuild, 'bin', run.game),
    ['--headless', `--input=${input}`, ...shotArgs, `--quit-at=${run.quitAt}`], { cwd: dir, stdio: 'inherit' });

  const args = ['--headless', '--input=/tmp/input', ...run.shots.map((ms) => `--screenshot=${ms}:/tmp/shot-${ms}.png`),
    `--quit-at=${run.quitAt}`];
  const { context, page } = await openRun(run.game, args, {}, `fixtures/${run.game}.txt`);
  await page.waitForFunction(() => window.rufoEnded === true, null, { timeout: 60000 });
  check(await page.evaluate(() => window.rufoExitStatus) === 0, `${run.game}: the scripted run in the page ends with status 0`);
  for (const ms of run.shots) {
    const bytes = await pageFile(page, `/tmp/shot-${ms}.png`);
    if (!bytes) {
      check(false, `${run.game}: the page wrote its picture at ${ms} ms`);
      continue;
    }
    const diff = firstDifference(decodePng(bytes), decodePng(fs.readFileSync(path.join(dir, `shot-${ms}.png`))));
    check(!diff, `${run.game}: the picture at ${ms} ms is the native one` + (diff ? ` (differs at ${diff})` : ''));
  }
  await context.close();
}

// ---- rufo2 in real time: the first picture, the title, keys to a game, pace and cost ----
{
  const native = path.join(work, 'native-rufo2');
  const prepare = decodePng(fs.readFileSync(path.join(native, 'shot-7000.png')));  // "Prepare for level 1"
  const { context, page } = await openPage('game=rufo2');
  await page.waitForFunction(() => Module.rufoWeb && Module.rufoWeb.firstShown, null, { timeout: 10000 });
  const first = await page.evaluate(() => Module.rufoWeb.firstShown);
  check(first < 1000, `rufo2: the first picture shows ${Math.round(first)} ms after the page load (under 1000)`);
  const titled = await page.waitForFunction(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) return true;
    return false;
  }, null, { timeout: 5000 }).then(() => true, () => false);
  check(titled, 'rufo2: the title show draws on the canvas');
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.waitForTimeout(1000);
  await page.keyboard.press('Space');  // skips the title: the options page
  await page.waitForTimeout(1500);
  // The cost of the options page (a benchmark: reported, not checked).
  const options = await cpuOver(page, cdp, 4000);
  console.log(`bench   rufo2 options page: main thread ${percent(options.main)}, the browser's processes ${percent(options.all)} of a core`);
  await page.keyboard.press('Digit1');  // starts a game
  const diff = await waitForPicture(page, prepare, 6000);
  check(!diff, 'rufo2: keys typed in the page reach the options page and start a game' + (diff ? ` (${diff})` : ''));

  // Once the level plays: program time against wall time, and the page's main-thread time.
  await page.waitForTimeout(3000);
  const p0 = await page.evaluate(() => Module._RufoWebProgramMs()), w0 = Date.now();
  const level = await cpuOver(page, cdp, 5000);
  const p1 = await page.evaluate(() => Module._RufoWebProgramMs()), w1 = Date.now();
  const pace = (p1 - p0) / (w1 - w0);
  console.log(`bench   rufo2 level: main thread ${percent(level.main)}, the browser's processes ${percent(level.all)} of a core`);
  check(pace > 0.97 && pace < 1.03, `rufo2: program time keeps the wall clock's pace in a level (${pace.toFixed(3)})`);
  check(level.main < 0.10, `rufo2: the page's main thread is busy ${percent(level.main)} of the time in a level (under 10%)`);

  // The browser's own keys pass; the game's keys do not scroll or act on the page.
  const keys = [
    { code: 'F5', passed: true }, { code: 'F11', passed: true }, { code: 'Tab', passed: true },
    { code: 'KeyR', ctrlKey: true, passed: true }, { code: 'ArrowLeft', altKey: true, passed: true },
    { code: 'ArrowLeft', passed: false }, { code: 'Space', passed: false },
  ];
  for (const k of keys) {
    const passed = await page.evaluate((k) => document.getElementById('screen').dispatchEvent(
      new KeyboardEvent('keydown', { code: k.code, ctrlKey: !!k.ctrlKey, altKey: !!k.altKey, bubbles: true, cancelable: true })), k);
    const name = (k.ctrlKey ? 'Ctrl+' : '') + (k.altKey ? 'Alt+' : '') + k.code;
    check(passed === k.passed, `rufo2: the page ${k.passed ? 'passes ' + name + ' to the browser' : 'keeps ' + name + ' for the game'}`);
    await page.evaluate((k) => window.dispatchEvent(new KeyboardEvent('keyup', { code: k.code, bubbles: true })), k);
  }

  // Fullscreen by Alt+Enter and by the button, left the same ways, the picture at 4:3.
  const fullscreen = () => page.evaluate(() => {
    const c = document.getElementById('screen');
    return document.fullscreenElement ? c.clientWidth / c.clientHeight : 0;
  });
  const toggles = [['Alt+Enter', () => page.keyboard.press('Alt+Enter')], ['the button', () => page.click('#fullscreen')]];
  for (const [how, toggle] of toggles) {
    await toggle();
    await page.waitForFunction(() => document.fullscreenElement, null, { timeout: 3000 }).catch(() => {});
    const shape = await fullscreen();
    check(Math.abs(shape - 4 / 3) < 0.01, `rufo2: ${how} enters fullscreen with the picture at 4:3 (${shape.toFixed(3)})`);
    await toggle();
    await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 3000 }).catch(() => {});
    check(await fullscreen() === 0, `rufo2: ${how} leaves fullscreen`);
  }
  await context.close();
}

// ---- The site once loaded works without the network ----
{
  const { context, page } = await openPage('game=rufo1');
  await page.waitForFunction(() => Module.rufoWeb && Module.rufoWeb.firstShown, null, { timeout: 10000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  const shown = await page.goto(`${origin}/index.html?game=rufo2`)
    .then(() => page.waitForFunction(() => window.Module && Module.rufoWeb && Module.rufoWeb.firstShown,
      null, { timeout: 10000 }))
    .then(() => true, () => false);
  check(shown, 'rufo2 starts from the offline cache after the site has been loaded once');
  await context.close();
}

// ---- mapedit: files uploaded to the page survive a reload and download as they were ----
{
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('  page error: ' + e.message));
  const map = Buffer.alloc(220);
  for (let i = 0; i < map.length; i++) map[i] = (i * 7) % 198;
  const upload = path.join(work, 'MAP.UP');
  fs.writeFileSync(upload, map);
  await page.goto(`${origin}/index.html?game=mapedit`);
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  await page.setInputFiles('#upload', upload);
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('uploaded MAP.UP'));
  await page.waitForTimeout(500);  // the storage is written after the upload
  await page.reload();
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  const names = await page.evaluate(() => Array.from(document.querySelectorAll('#filelist option')).map((o) => o.textContent));
  check(names.includes('MAP.UP') && names.includes('BLOCKS'), `mapedit: BLOCKS and an uploaded map are offered after a reload (${names.join(', ')})`);
  await page.selectOption('#filelist', 'MAP.UP');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const got = fs.readFileSync(await download.path());
  check(got.equals(map), 'mapedit: the map downloads with the bytes that were uploaded');

  // Uploads that are no file of the editor are refused before they are stored.
  const blocks = await pageFile(page, '/save/mapedit/BLOCKS');
  const pastBlocks = Buffer.from(map);
  pastBlocks[17] = 250;
  const junk = [
    { name: 'BLOCKS', buffer: Buffer.from('not blocks at all'), why: '17 bytes where BLOCKS has 50688' },
    { name: 'MAP.J', buffer: pastBlocks, why: 'cell 17 holds block 250' },
    { name: 'MAP.K', buffer: Buffer.alloc(440), why: '440 bytes where a map has 220' },
    { name: 'HISCORE.RK2', buffer: Buffer.alloc(250), why: 'no BLOCKS or MAP. file' },
  ];
  for (const j of junk) {
    await page.setInputFiles('#upload', { name: j.name, mimeType: 'application/octet-stream', buffer: j.buffer });
    const said = await page.waitForFunction((n) => document.getElementById('status').textContent.includes(n + ' is refused'), j.name, { timeout: 3000 })
      .then(() => page.evaluate(() => document.getElementById('status').textContent), () => '');
    const kept = await pageFile(page, '/save/mapedit/' + j.name);
    const unchanged = j.name === 'BLOCKS' ? kept && kept.equals(blocks) : kept === null;
    check(said.includes(j.why) && unchanged, `mapedit: an upload of ${j.name} with ${j.why} is refused and nothing is stored`);
  }

  // An upload the storage cannot hold (its quota reached) is refused, and the editor goes on.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new DOMException('the quota is reached', 'QuotaExceededError'); };
  });
  await page.setInputFiles('#upload', { name: 'MAP.FULL', mimeType: 'application/octet-stream', buffer: map });
  const full = await page.waitForFunction(() => document.getElementById('status').textContent.includes('MAP.FULL is refused'), null, { timeout: 15000 })
    .then(() => true, () => false);
  check(full && (await pageFile(page, '/save/mapedit/MAP.FULL')) === null && (await notices(page)).some((n) => n.includes('is not kept')),
    'mapedit: an upload the storage cannot hold is refused with a message');
  await context.close();
}

// ---- A link's parameters are data: options that write files are not taken from it ----
{
  const { context, page } = await openPage('game=rufo1&quit-at=1500&sound-log=BLOCKS&wav=MAPS1&trace=BLOCKS&record=MAPS1');
  await page.waitForFunction(() => window.rufoEnded === true, null, { timeout: 20000 });
  for (const name of ['BLOCKS', 'MAPS1']) {
    const kept = await pageFile(page, '/save/rufo1/' + name);
    check(kept && kept.equals(fs.readFileSync(path.join(nativeBuild, 'data', 'rufo1', name))),
      `a link with sound-log, wav, trace and record leaves the player's ${name} as it was`);
  }
  const said = await page.evaluate(() => document.getElementById('status').textContent);
  check(said.includes('"sound-log" is ignored'), 'the page says which of a link\'s parameters it ignored');
  await context.close();
}

// ---- Damaged storage is reported with a way out; the game starts once it is answered ----
{
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('  page error: ' + e.message));
  await page.goto(`${origin}/index.html?game=mapedit`);
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  await page.goto(`${origin}/index.html`);  // no program runs: the storage is changed behind it
  const truncated = [...Array(1000).keys()].map((i) => i & 255);
  await page.evaluate((bytes) => new Promise((resolve) => {
    indexedDB.open('/save').onsuccess = (e) => {
      const tx = e.target.result.transaction('FILE_DATA', 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      store.put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(bytes) }, '/save/mapedit/BLOCKS');
      store.put({ timestamp: 'no date', mode: 0o100644, contents: new Uint8Array([1, 2, 3]) }, '/save/mapedit/MAP.BAD');
      tx.oncomplete = resolve;
    };
  }), truncated);
  await page.goto(`${origin}/index.html?game=mapedit`);
  await page.waitForFunction(() => document.querySelectorAll('.notice').length >= 2, null, { timeout: 10000 }).catch(() => {});
  const said = (await notices(page)).join(' | ');
  check(said.includes('BLOCKS is damaged (1000 bytes where 50688 belong)'), `mapedit: a truncated stored BLOCKS is reported (${said})`);
  check(said.includes('record of /save/mapedit/MAP.BAD was damaged'), 'mapedit: a stored record without a date is reported and taken out');
  check(!(await page.evaluate(() => window.rufoStarted)), 'mapedit: the editor waits for the damaged BLOCKS to be answered');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=download the damaged BLOCKS')]);
  check(fs.readFileSync(await download.path()).equals(Buffer.from(truncated)), 'mapedit: the damaged BLOCKS downloads as it was stored');
  await page.click('text=Restore the shipped BLOCKS');
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 }).catch(() => {});
  const restored = await pageFile(page, '/save/mapedit/BLOCKS');
  check(restored && restored.equals(fs.readFileSync(path.join(nativeBuild, 'data', 'rufo2', 'BLOCKS'))),
    'mapedit: the shipped BLOCKS is restored from the page and the editor starts');
  await context.close();
}

// ---- Every failure to start shows its message ----
{
  const hideWasm = () => { delete window.WebAssembly; };
  const hideStorage = () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); };
  const failures = [
    { what: 'a missing .data', url: '/broken/index.html?game=rufo1', says: 'rufo1.data does not load: 404' },
    { what: 'no WebAssembly', url: '/index.html?game=rufo1', init: hideWasm, says: 'cannot run WebAssembly' },
    { what: 'storage refused', url: '/index.html?game=rufo1', init: hideStorage, says: 'is not kept', runs: true },
    { what: 'a storage database of a newer version', url: '/index.html?game=rufo1', newerDatabase: true, says: 'is not kept', runs: true },
    { what: 'a program ending with an error', run: ['rufo1', ['--no-such-option']], says: 'rufo1 ended with an error (status 2)' },
  ];
  for (const f of failures) {
    const context = await browser.newContext();
    if (f.init) await context.addInitScript(f.init);
    const page = await context.newPage();
    if (f.newerDatabase) {
      await page.goto(`${origin}/index.html`);
      await page.evaluate(() => new Promise((resolve) => {
        const r = indexedDB.open('/save', 99);
        r.onsuccess = () => { r.result.close(); resolve(); };
      }));
    }
    if (f.run) {
      await page.goto(`${origin}/index.html`);
      await page.evaluate(([g, a]) => { rufoRunForTest(g, a); }, f.run);
    } else {
      await page.goto(origin + f.url);
    }
    await page.waitForFunction((t) => Array.from(document.querySelectorAll('.notice')).some((n) => n.textContent.includes(t)),
      f.says, { timeout: 10000 }).catch(() => {});
    const said = (await notices(page)).join(' | ');
    check(said.includes(f.says), `${f.what}: the page says so (${said || 'nothing'})`);
    if (f.runs) {
      const shown = await page.waitForFunction(() => window.Module && Module.rufoWeb && Module.rufoWeb.firstShown, null, { timeout: 10000 })
        .then(() => true, () => false);
      check(shown, `${f.what}: the game runs all the same`);
    }
    await context.close();
  }
}

// ---- A new version: the cached one is served, the new one fetched behind it and announced ----
{
  const context = await browser.newContext();
  const page = await context.newPage();
  const stamp = () => page.evaluate(() => document.querySelector('meta[name="rufo-version"]').content);
  await page.goto(`${origin}/copy/index.html?game=rufo1`);
  await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 10000 });
  const old = await stamp();
  for (const f of ['index.html', 'offline.js']) {
    const file = path.join(copies.copy, f);
    fs.writeFileSync(file, fs.readFileSync(file, 'latin1').split(old).join('new-stamp'), 'latin1');
  }
  await page.reload();
  const announced = await page.waitForFunction(() => window.rufoUpdateReady, null, { timeout: 10000 }).then(() => true, () => false);
  check(announced && await stamp() === old, 'a bookmark of the site runs the cached version and says a new one is ready');
  await page.goto(`${origin}/copy/index.html?game=rufo2`);
  check(await stamp() === 'new-stamp', 'the next start of the site runs the new version');
  await context.close();
}

// ---- On a phone: the touch pad and taps from the title into level 1, and Rufo moves ----
{
  const phone = { viewport: { width: 740, height: 360 }, hasTouch: true, isMobile: true };
  const { context, page } = await openRun('rufo2', ['--trace=/tmp/trace.jsonl', '--quit-at=14000'], phone);
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  check(await page.isVisible('#pad'), 'rufo2 on a phone: the touch pad shows');
  const cdp = await context.newCDPSession(page);
  // A finger held on the element matching selector for ms.
  const hold = async (selector, ms) => {
    const b = await page.locator(selector).boundingBox();
    const point = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await page.waitForTimeout(ms);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  // A tap on the picture's row y (0..199), in the middle of the line.
  const tapRow = async (y) => {
    const r = await page.locator('#screen').boundingBox();
    await page.touchscreen.tap(r.x + r.width / 2, r.y + (y + 0.5) * r.height / 200);
  };
  await untilMenu(page, () => page.tap('[data-pad="0"]'));  // Jump skips the title
  const menuKeys = await page.isVisible('[data-key="2"]');
  await tapRow(30);  // "(1) Start game"
  await page.waitForTimeout(3000);
  check(menuKeys && !(await page.isVisible('[data-key="2"]')), 'rufo2 on a phone: the pad shows the menu\'s keys on the options page only');
  await hold('[data-pad="15"]', 3500);  // right, held into the level if it starts late
  await page.waitForFunction(() => window.rufoEnded === true, null, { timeout: 20000 });
  const frames = await traceFrames(page, '/tmp/trace.jsonl');
  check(frames.length > 0 && frames[0].level === 1, `rufo2 on a phone: taps lead from the title into level 1 (${frames.length} frames)`);
  const xs = frames.map((f) => f.playerX);
  check(xs.length > 0 && Math.max(...xs) > xs[0], `rufo2 on a phone: the pad's right moves Rufo (x ${xs[0]} to ${Math.max(...xs)})`);
  await context.close();
}

// ---- On a phone, a text screen opens the phone's keyboard and takes what it types ----
{
  const phone = { viewport: { width: 740, height: 360 }, hasTouch: true, isMobile: true };
  const { context, page } = await openRun('rufo1', [], phone);
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  const r = await page.locator('#screen').boundingBox();
  await untilMenu(page, () => page.tap('[data-key="28"]'));  // Enter skips the title
  await page.touchscreen.tap(r.x + r.width / 2, r.y + 35.5 * r.height / 200);  // "(2) Start with password"
  const opened = await page.waitForFunction(() => document.activeElement === document.getElementById('typing'), null, { timeout: 5000 })
    .then(() => true, () => false);
  check(opened, 'rufo1 on a phone: the password screen opens the phone\'s keyboard');
  const lineShown = () => page.evaluate(() => {
    const d = document.getElementById('screen').getContext('2d').getImageData(112, 112, 24, 8).data;
    return d.some((v, i) => i % 4 !== 3 && v !== 0);
  });
  const before = await lineShown();
  await page.keyboard.insertText('abc');  // as a phone's keyboard types: characters, no key codes
  await page.waitForTimeout(500);
  const typed = !before && await lineShown();
  check(typed, 'rufo1 on a phone: what the phone\'s keyboard types shows on the password line');
  await context.close();
}

// ---- A controller: its buttons start a game and move Rufo ----
{
  const context = await browser.newContext();
  await context.addInitScript(() => {
    // One standard pad whose buttons the test presses.
    window.padPressed = new Set();
    const pad = () => ({
      id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
      buttons: [...Array(17).keys()].map((i) => ({ pressed: window.padPressed.has(i), value: window.padPressed.has(i) ? 1 : 0 })),
    });
    navigator.getGamepads = () => [pad(), null, null, null];
  });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.evaluate(() => { rufoRunForTest('rufo1', ['--trace=/tmp/trace.jsonl', '--quit-at=14000']); });
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const press = async (button, ms) => {
    await page.evaluate((b) => window.padPressed.add(b), button);
    await page.waitForTimeout(ms);
    await page.evaluate((b) => window.padPressed.delete(b), button);
  };
  await untilMenu(page, () => press(0, 150));  // A: Jump skips the title
  await press(0, 150);  // A on the options page: its first choice, a game
  await page.waitForTimeout(3000);
  await press(15, 3500);  // the d-pad's right, held into the level if it starts late
  await page.waitForFunction(() => window.rufoEnded === true, null, { timeout: 20000 });
  const frames = await traceFrames(page, '/tmp/trace.jsonl');
  check(frames.length > 0 && frames[0].level === 1, `rufo1 with a controller: its buttons start a game (${frames.length} frames)`);
  const xs = frames.map((f) => f.playerX);
  check(xs.length > 0 && Math.max(...xs) > xs[0], `rufo1 with a controller: the d-pad moves Rufo (x ${xs[0]} to ${Math.max(...xs)})`);
  await context.close();
}

// ---- mapedit with touch: a tap is a click, however short ----
{
  const phone = { viewport: { width: 740, height: 360 }, hasTouch: true, isMobile: true };
  const { context, page } = await openRun('mapedit', [], phone);
  await page.waitForFunction(() => window.rufoStarted, null, { timeout: 10000 });
  const tapAt = async (x, y) => {
    const r = await page.locator('#screen').boundingBox();
    await page.touchscreen.tap(r.x + (x + 0.5) * r.width / 320, r.y + (y + 0.5) * r.height / 200);
  };
  // The maps menu, a new map named T, the block picker, at the scripted run's pace.
  for (const [k, ms] of [['2', 2000], ['1', 1000], ['T', 1500], ['Enter', 500], ['c', 1000]]) {
    await page.waitForTimeout(ms);
    await page.keyboard.press(k);
  }
  await page.waitForTimeout(700);
  await tapAt(100, 50);  // picks a block
  await page.waitForTimeout(700);
  await tapAt(40, 40);  // puts it in a cell
  await page.waitForTimeout(300);
  const r = await page.locator('#screen').boundingBox();
  await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);  // the pointer away from the cell
  await page.waitForTimeout(300);
  const want = decodePng(fs.readFileSync(path.join(work, 'native-mapedit', 'shot-8500.png')));
  const got = await canvasPicture(page);
  let same = true;
  for (let y = 32; y < 48; y++) {
    for (let x = 32; x < 48; x++) {
      const i = (y * 320 + x) * 3;
      if (got.rgb[i] !== want.rgb[i] || got.rgb[i + 1] !== want.rgb[i + 1] || got.rgb[i + 2] !== want.rgb[i + 2]) same = false;
    }
  }
  check(same, 'mapedit with touch: a tap in the picker picks a block and a tap puts it in a cell');
  await context.close();
}

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(failures ? `${failures} browser check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
