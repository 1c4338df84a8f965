// The browser build in a real browser (Debian's Chromium, headless, driven by playwright-core):
// scripted runs in virtual time must show the native headless run's pictures pixel for pixel;
// in real time the title shows at once, typed keys start a game, the game keeps the wall clock's
// pace at a small cost; the editor's files survive a reload and go in and out of the page.
//   node tests/web/browser_test.mjs NATIVE_BUILD SITE_DIR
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
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  const base = url.pathname.startsWith('/fixtures/') ? work : site;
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

async function openPage(query) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('  page error: ' + e.message));
  await page.goto(`${origin}/index.html?${query}`);
  return { context, page };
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

  const query = [`game=${run.game}`, 'headless', `input=fixtures/${run.game}.txt`,
    ...run.shots.map((ms) => `screenshot=${ms}:/tmp/shot-${ms}.png`), `quit-at=${run.quitAt}`].join('&');
  const { context, page } = await openPage(query);
  await page.waitForFunction(() => window.rufoEnded === true, null, { timeout: 60000 });
  check(await page.evaluate(() => window.rufoExitStatus) === 0, `${run.game}: the scripted run in the page ends with status 0`);
  for (const ms of run.shots) {
    const bytes = await page.evaluate((p) => {
      try { return Array.from(Module.FS.readFile(p)); } catch (e) { return null; }
    }, `/tmp/shot-${ms}.png`);
    if (!bytes) {
      check(false, `${run.game}: the page wrote its picture at ${ms} ms`);
      continue;
    }
    const diff = firstDifference(decodePng(Buffer.from(bytes)), decodePng(fs.readFileSync(path.join(dir, `shot-${ms}.png`))));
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
  await page.waitForTimeout(1000);
  await page.keyboard.press('Space');  // skips the title: the options page
  await page.waitForTimeout(1500);
  await page.keyboard.press('Digit1');  // starts a game
  const diff = await waitForPicture(page, prepare, 6000);
  check(!diff, 'rufo2: keys typed in the page reach the options page and start a game' + (diff ? ` (${diff})` : ''));

  // Once the level plays: program time against wall time, and the page's main-thread time.
  await page.waitForTimeout(3000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await taskTime(), w0 = Date.now(), p0 = await page.evaluate(() => Module._RufoWebProgramMs());
  await page.waitForTimeout(5000);
  const t1 = await taskTime(), w1 = Date.now(), p1 = await page.evaluate(() => Module._RufoWebProgramMs());
  const pace = (p1 - p0) / (w1 - w0), cpu = (t1 - t0) / ((w1 - w0) / 1000);
  check(pace > 0.97 && pace < 1.03, `rufo2: program time keeps the wall clock's pace in a level (${pace.toFixed(3)})`);
  check(cpu < 0.10, `rufo2: the page's main thread is busy ${(cpu * 100).toFixed(1)}% of the time in a level (under 10%)`);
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
  const map = Buffer.alloc(220 * 2);
  for (let i = 0; i < map.length; i++) map[i] = (i * 7) & 0xff;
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
  await context.close();
}

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(failures ? `${failures} browser check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
