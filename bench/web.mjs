// One run of the web site's figures, in headless Chromium: prints one line
//   BYTES BYTES_ONCE FIRST_MS TITLE_% REST_% CLICKS_% WASM_MB FLOOR_% IDLE_%
//   WIDE_TITLE_% WIDE_CLICKS_% PHONE_TITLE_% PHONE_CLICKS_% PLAIN_BYTES PLAIN_BYTES_ONCE
// (bytes sent on the first visit, compressed as a static host sends them, in all and counting
// each file once; from the navigation's start to the first title picture on the canvas, the
// median of five first visits, each in a fresh browser context, so that one visit slowed by a
// shared machine does not make the figure; the share of one core that every Chromium process took
// together on the title, at rest and with a click every second; the program's wasm memory at the
// end; and, as the floor under the title's figure, the share an empty page takes that asks for an
// animation frame at every refresh and puts one pixel on a canvas, and under the one at rest, the
// share a page doing nothing takes; then the title and a click a second again, on a 1280x800
// window at one device pixel a CSS pixel, and on a phone held upright, 390x844 at three, tapped;
// last, the bytes of a first visit again, in all and each file once, from a host that compresses
// nothing, as an object store or a server compressing text types only sends the site).
// Run by bench/web.sh, which runs the desktop game beside it.
//
//   node bench/web.mjs SITE_DIR SECONDS [OTHER_SITE_DIR]
//
// With OTHER_SITE_DIR (another build of the site) a second line follows with its figures: the two
// sites' first visits for the first picture take turns, so that a shared machine's load falls on
// both alike, and the rest is measured for one site and then the other (the floors once).
import {readdirSync, readFileSync} from 'node:fs';
import http from 'node:http';

import {launch, pagePoint} from '../tests/web/harness.mjs';
import {files} from './static_host.mjs';

const [site, secondsText, otherSite] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
// The floor: a page that asks for every animation frame and changes one pixel in each.
const kFloorPage = `<!doctype html><canvas width="800" height="600"></canvas><script>
const c = document.querySelector('canvas').getContext('2d'); const p = c.createImageData(1, 1);
let n = 0; const f = () => { p.data[0] = n++ & 255; p.data[3] = 255; c.putImageData(p, 0, 0);
requestAnimationFrame(f); }; requestAnimationFrame(f);</script>`;
const kModified = new Date(Date.now() - 86400000).toUTCString();

// Serves `folder` as a static host does, compressing or not, counting what it sends.
async function serveSite(folder, compresses = true) {
  const served = files(folder, compresses);
  const counts = {sent: 0, sentOnce: new Map()};
  const server = http.createServer((request, response) => {
    let name = new URL(request.url, 'http://localhost').pathname;
    if (name === '/') name = '/index.html';
    if (name === '/floor.html' || name === '/idle.html') {
      response.writeHead(200, {'Content-Type': 'text/html'})
          .end(name === '/floor.html' ? kFloorPage : '<!doctype html><p>idle</p>');
      return;
    }
    const file = served[name];
    if (file && request.headers['if-none-match'] === file.tag) {
      response.writeHead(304).end();
      return;
    }
    if (!file || name === '/count') {
      response.writeHead(404).end();
      return;
    }
    // As GitHub Pages answers: cacheable for ten minutes, with a validator.
    const headers = {
      'Content-Type': file.type,
      'Content-Length': file.body.length,
      'Cache-Control': 'max-age=600',
      'Last-Modified': kModified,
      ETag: file.tag
    };
    if (file.gzip) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    counts.sent += file.body.length;
    counts.sentOnce.set(name, file.body.length);
    if (process.env.QUILLMOSS_BENCH_LOG) console.error(`sent ${name} ${file.body.length}`);
    response.end(file.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {server, counts, address: `http://127.0.0.1:${server.address().port}/`};
}
const sites = [await serveSite(site)];
if (otherSite) sites.push(await serveSite(otherSite));
const plainHosts = [await serveSite(site, false)];
if (otherSite) plainHosts.push(await serveSite(otherSite, false));

// Nanoseconds on a CPU of every thread of every process below this one (the browser's).
function descendants() {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
    }
  }
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!mine.has(pid) && mine.has(parent)) {
        mine.add(pid);
        grew = true;
      }
    }
  }
  mine.delete(process.pid);
  return [...mine];
}
function cpuNs(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      }
    } catch {
    }
  }
  return total;
}
async function share(during) {
  const pids = descendants();
  const cpu0 = cpuNs(pids), t0 = process.hrtime.bigint();
  await during();
  const cpu1 = cpuNs(pids), t1 = process.hrtime.bigint();
  return (100 * (cpu1 - cpu0)) / Number(t1 - t0);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Before the page's scripts: the time of the first picture put on a canvas, and the program's
// memory as it is made.
function watch() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    if (window.__firstPicture === undefined) window.__firstPicture = performance.now();
    return put.apply(this, args);
  };
  const keep = (result) => {
    const instance = result.instance || result;
    for (const value of Object.values(instance.exports || {})) {
      if (value instanceof WebAssembly.Memory) window.__memory = value;
    }
    return result;
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = (...args) => original.apply(WebAssembly, args).then(keep);
  }
}

// The share on the title and with a click (or a tap) on a tile every second, on a fresh page of
// `served`'s site, of `viewport` at `deviceScaleFactor`.
async function screen(served, viewport, deviceScaleFactor, touch) {
  const context = await browser.newContext(
      {viewport, deviceScaleFactor, isMobile: touch, hasTouch: touch, serviceWorkers: 'block'});
  try {
    const page = await context.newPage();
    await page.addInitScript(watch);
    await page.goto(served.address);
    await page.waitForFunction(() => window.__firstPicture !== undefined, null, {timeout: 60000});
    await sleep(1000);
    const title = await share(() => sleep(seconds * 1000));
    const tap = async (x, y) => {
      const point = await pagePoint(page, x, y);
      if (touch) await page.touchscreen.tap(point.x, point.y);
      else await page.mouse.click(point.x, point.y);
    };
    await tap(200, 410);
    await sleep(1000);
    const clicks = await share(async () => {
      for (let i = 0; i < seconds; ++i) {
        await tap(200, 300);
        await sleep(1000);
      }
    });
    return [title, clicks];
  } finally {
    await context.close();
  }
}

const kFirstVisits = 5;
const kViewport = {viewport: {width: 1000, height: 700}};

// From the navigation's start to the first picture, in a fresh context.
async function firstPicture(served) {
  const context = await browser.newContext(kViewport);
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.goto(served.address);
  await page.waitForFunction(() => window.__firstPicture !== undefined, null, {timeout: 60000});
  const first = await page.evaluate(() => window.__firstPicture);
  await context.close();
  return first;
}

// A first visit on a fresh page of `context`, until the page is idle and its service worker
// installed: the page, and the bytes `served` sent, in all and each file once.
async function firstVisit(context, served) {
  served.counts.sent = 0;
  served.counts.sentOnce.clear();
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.goto(served.address);
  await page.waitForFunction(() => window.__firstPicture !== undefined, null, {timeout: 60000});
  await page.waitForLoadState('networkidle');
  await page.evaluate(() => navigator.serviceWorker && Promise.race([
    navigator.serviceWorker.ready, new Promise((resolve) => setTimeout(resolve, 5000))
  ]));
  await sleep(1000);
  const bytes = served.counts.sent;
  const bytesOnce = [...served.counts.sentOnce.values()].reduce((a, b) => a + b, 0);
  return {page, bytes, bytesOnce};
}

// The first visit's bytes from a host that compresses nothing.
async function plainVisit(served) {
  const context = await browser.newContext(kViewport);
  const {bytes, bytesOnce} = await firstVisit(context, served);
  await context.close();
  return [bytes, bytesOnce];
}

// The first visit's bytes, then the CPU on the title, at rest and with clicks, and the memory.
async function visit(served) {
  const context = await browser.newContext(kViewport);
  const {page, bytes, bytesOnce} = await firstVisit(context, served);
  const title = await share(() => sleep(seconds * 1000));
  const continuePoint = await pagePoint(page, 200, 410);
  await page.mouse.click(continuePoint.x, continuePoint.y);
  await sleep(1000);
  const rest = await share(() => sleep(seconds * 1000));
  const tile = await pagePoint(page, 200, 300);
  const clicks = await share(async () => {
    for (let i = 0; i < seconds; ++i) {
      await page.mouse.click(tile.x, tile.y);
      await sleep(1000);
    }
  });
  const memory =
      await page.evaluate(() => (window.__memory ? window.__memory.buffer.byteLength : 0));
  await context.close();
  return {bytes, bytesOnce, title, rest, clicks, memory};
}

const browser = await launch();
try {
  const firsts = sites.map(() => []);
  for (let round = 0; round < kFirstVisits; ++round) {
    for (let k = 0; k < sites.length; ++k) {
      const i = round % 2 ? sites.length - 1 - k : k;
      firsts[i].push(await firstPicture(sites[i]));
    }
  }
  const figures = [];
  for (const served of sites) figures.push(await visit(served));
  const floorContext = await browser.newContext(kViewport);
  const floorPage = await floorContext.newPage();
  await floorPage.goto(sites[0].address + 'floor.html');
  await sleep(1000);
  const floor = await share(() => sleep(seconds * 1000));
  await floorPage.goto(sites[0].address + 'idle.html');
  await sleep(1000);
  const idle = await share(() => sleep(seconds * 1000));
  await floorContext.close();
  for (const [i, served] of sites.entries()) {
    figures[i].wide = await screen(served, {width: 1280, height: 800}, 1, false);
    figures[i].phone = await screen(served, {width: 390, height: 844}, 3, true);
    figures[i].plain = await plainVisit(plainHosts[i]);
  }
  figures.forEach((f, i) => {
    const first = firsts[i].sort((a, b) => a - b)[Math.floor(kFirstVisits / 2)];
    console.log([
      f.bytes, f.bytesOnce, first.toFixed(1), f.title.toFixed(3), f.rest.toFixed(3),
      f.clicks.toFixed(3), (f.memory / 1048576).toFixed(1), floor.toFixed(3), idle.toFixed(3),
      ...f.wide.map((v) => v.toFixed(3)), ...f.phone.map((v) => v.toFixed(3)), ...f.plain
    ].join(' '));
  });
} finally {
  await browser.close();
  for (const served of sites.concat(plainHosts)) served.server.close();
}
