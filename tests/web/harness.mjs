// The browser tests' harness: a static server of the site's folder on 127.0.0.1, headless Chromium
// through playwright-core, a clock the test controls (animation frames come only when the test
// ticks), and the Linux build's frames to hold the canvas against.
import {spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before} from 'node:test';
import {chromium} from 'playwright-core';

export const WIDTH = 800;
export const HEIGHT = 600;
// One game frame at 60 a second, in the page's milliseconds.
export const PERIOD_MS = 1000 / 60;
// A tick of the test's clock is shorter than a frame, so that no tick runs two.
const TICK_MS = PERIOD_MS * 0.4;
const MOST_TICKS = 20000;

export function need(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run the browser tests through ctest)`);
  return value;
}

export const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

// Serves `folder` on a free port of 127.0.0.1; `onRequest` sees each request's path.
export async function serve(folder, onRequest = () => {}) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    onRequest(pathname);
    const file =
        path.resolve(root, '.' + (pathname.endsWith('/') ? pathname + 'index.html' : pathname));
    if (!file.startsWith(root + path.sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Debian's Chromium (or the one QUILLMOSS_CHROMIUM names, or one on the PATH); never a download.
export function chromiumPath() {
  const candidates = [process.env.QUILLMOSS_CHROMIUM, '/usr/bin/chromium'];
  for (const dir of (process.env.PATH || '').split(':')) {
    candidates.push(path.join(dir, 'chromium'), path.join(dir, 'chromium-browser'));
  }
  const found = candidates.find((file) => file && existsSync(file));
  if (!found) throw new Error('Chromium is not installed (Debian: apt-get install chromium)');
  return found;
}

// The flags every test's Chromium starts with: headless, and nothing of the browser's own going
// to the network (this machine's is closed); no sandbox only as root, where it cannot start.
export function chromiumArgs() {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

// Headless Chromium on a profile of its own; fails with the reason when it cannot start.
export async function launch() {
  try {
    return await chromium.launch(
        {executablePath: chromiumPath(), headless: true, args: chromiumArgs()});
  } catch (error) {
    throw new Error(`Chromium cannot start: ${error.message}`);
  }
}

// Before a file's tests, the tests' site served and a browser started, handed to `take` as
// {browser, site}; both let go after the file's tests.
export function withSiteAndBrowser(take) {
  let opened = {};
  before(async () => {
    const site = await serve(need('QUILLMOSS_TEST_SITE'));
    opened = {site, browser: await launch()};
    take(opened);
  });
  after(async () => {
    await opened.browser?.close();
    await opened.site?.close();
  });
}

// Runs in the page before its scripts: performance.now and requestAnimationFrame answer to the
// test's clock, and the callbacks asked for wait until the test ticks.
function installClock() {
  let now = 1000;
  const waiting = new Map();
  let nextId = 1;
  window.__clock = {
    asked: 0,
    ran: 0,
    pending: () => waiting.size,
    now: () => now,
    tick(ms) {
      now += ms;
      const callbacks = [...waiting.values()];
      waiting.clear();
      for (const callback of callbacks) {
        this.ran += 1;
        callback(now);
      }
    },
  };
  performance.now = () => now;
  window.requestAnimationFrame = (callback) => {
    window.__clock.asked += 1;
    waiting.set(nextId, callback);
    return nextId++;
  };
  window.cancelAnimationFrame = (id) => waiting.delete(id);
}

// Resolves once the tests' page has made the program (window.quillmoss): until then the name is
// the canvas's, whose id it is, and the program comes only once its files have been fetched.
// Polled on a timer, as the test's clock holds the animation frames.
export async function programMade(page) {
  await page.waitForFunction(
      () => window.quillmoss !== undefined && !(window.quillmoss instanceof HTMLElement), null,
      {timeout: 60000, polling: 20});
}

// A new context and page on the tests' site at `address`, the game started with `seed`; `init`
// runs in the page before its scripts, as the clock does.
export async function openGame(browser, address, options = {}) {
  const context = await browser.newContext({
    viewport: options.viewport || {width: 1000, height: 700},
    deviceScaleFactor: options.deviceScaleFactor || 1,
    hasTouch: options.hasTouch || false,
    isMobile: options.isMobile || false,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  if (options.clock !== false) await page.addInitScript(installClock);
  if (options.init) await page.addInitScript(options.init);
  const query = options.seed !== undefined ? `?seed=${options.seed}` : '';
  await page.goto(address + 'index.html' + query);
  if (options.start !== false) {
    await programMade(page);
  }
  return {context, page, problems};
}

export async function frames(page) {
  return page.evaluate(() => window.quillmoss._quillmoss_web_frames());
}

// Ticks the clock until `count` frames have run since the start.
export async function runTo(page, count) {
  const ran = await page.evaluate(({count, tick, most}) => {
    const program = window.quillmoss;
    for (let i = 0; i < most && program._quillmoss_web_frames() < count; ++i) {
      if (window.__clock.pending() === 0) break;  // at rest: nothing will come
      window.__clock.tick(tick);
    }
    return program._quillmoss_web_frames();
  }, {count, tick: TICK_MS, most: MOST_TICKS});
  if (ran !== count) throw new Error(`${ran} frames ran, not ${count}`);
}

// Ticks the clock until the game asks for no more frames (at rest); the frames run by then.
export async function settle(page) {
  return page.evaluate(({tick, most}) => {
    for (let i = 0; i < most && window.__clock.pending() > 0; ++i) window.__clock.tick(tick);
    return window.quillmoss._quillmoss_web_frames();
  }, {tick: TICK_MS, most: MOST_TICKS});
}

// Where a point of game pixel (x, y) lies on the page, in CSS pixels: `within` across the pixel
// from its top left corner (its middle by default).
export async function pagePoint(page, x, y, within = 0.5) {
  const box = await page.locator('#quillmoss').boundingBox();
  return {
    x: box.x + (x + within) * box.width / WIDTH,
    y: box.y + (y + within) * box.height / HEIGHT
  };
}

const BUTTONS = {
  1: 'left',
  2: 'right',
  4: 'middle'
};

// A press at game pixel (x, y): a mouse button, or a tap of a finger.
export async function press(page, button, x, y, how = 'mouse', within = 0.5) {
  const point = await pagePoint(page, x, y, within);
  if (how === 'touch') {
    await page.touchscreen.tap(point.x, point.y);
  } else {
    await page.mouse.click(point.x, point.y, {button: BUTTONS[button]});
  }
}

// The frame as 800x600 RGB: from the canvas on the page, where every game pixel must be a whole
// block of one colour (`blocks` says where one is not), or from the frame the program keeps at
// the game's own size (`own`).
export async function shot(page, {own = false} = {}) {
  const result = await page.evaluate(({own, width, height}) => {
    const canvas = own ? window.quillmoss.quillmossFrame : document.getElementById('quillmoss');
    const scale = canvas.width / width;
    if (!Number.isInteger(scale) || canvas.height !== height * scale) {
      return {error: `the canvas is ${canvas.width}x${canvas.height}, not a whole multiple`};
    }
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(width * height * 3);
    let blocks = null;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const first = ((y * scale) * canvas.width + x * scale) * 4;
        for (let dy = 0; dy < scale && blocks === null; ++dy) {
          for (let dx = 0; dx < scale; ++dx) {
            const at = (((y * scale + dy) * canvas.width) + x * scale + dx) * 4;
            if (data[at] !== data[first] || data[at + 1] !== data[first + 1] ||
                data[at + 2] !== data[first + 2]) {
              blocks = `game pixel ${x},${y} is no whole block`;
              break;
            }
          }
        }
        rgb.set(data.subarray(first, first + 3), (y * width + x) * 3);
      }
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    }
    return {rgb: btoa(text), blocks, scale};
  }, {own, width: WIDTH, height: HEIGHT});
  if (result.error) throw new Error(result.error);
  return {rgb: Buffer.from(result.rgb, 'base64'), blocks: result.blocks, scale: result.scale};
}

// The first pixel where two frames differ, described, or null.
export function difference(actual, expected) {
  if (actual.length !== expected.length) return `${actual.length} bytes, not ${expected.length}`;
  for (let i = 0; i < actual.length; i += 3) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] ||
        actual[i + 2] !== expected[i + 2]) {
      const pixel = i / 3;
      const hex =
          (b,
           at) => [...b.subarray(at, at + 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
      return `pixel ${pixel % WIDTH},${Math.floor(pixel / WIDTH)} is #${hex(actual, i)}, ` +
          `the Linux build shows #${hex(expected, i)}`;
    }
  }
  return null;
}

// Plays `script` (tests/web/reference.cpp says its steps) on the Linux build's headless kit: the
// steps as the browser replays them and the frames at their marks.
export function reference(script) {
  const tool = need('QUILLMOSS_WEB_REFERENCE');
  if (!existsSync(tool)) {
    throw new Error(`${tool} is missing: build the release preset first (./test.sh does)`);
  }
  const folder = mkdtempSync(path.join(tmpdir(), 'quillmoss-web-test-'));
  try {
    writeFileSync(path.join(folder, 'script.txt'), script);
    const run = spawnSync(
        tool, [need('QUILLMOSS_IMAGES'), path.join(folder, 'script.txt'), path.join(folder, 'out')],
        {encoding: 'utf8'});
    if (run.status !== 0) throw new Error(`web_reference failed: ${run.stderr}`);
    const steps = readFileSync(path.join(folder, 'out', 'replay.txt'), 'utf8')
                      .trim()
                      .split('\n')
                      .map((line) => line.split(' '));
    const shots = {};
    for (const [step, name] of steps) {
      if (step === 'shot') shots[name] = readFileSync(path.join(folder, 'out', `${name}.rgb`));
    }
    return {steps, shots};
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// Replays the reference's steps in the page (after `seed`, which the page was opened with) and
// holds each shot against the Linux frame; the differences found, one line each.
export async function replay(page, played, {how = 'mouse', own = false, within = 0.5} = {}) {
  const found = [];
  for (const [step, ...words] of played.steps) {
    if (step === 'seed') continue;
    if (step === 'frames') {
      await runTo(page, Number(words[0]));
    } else if (step === 'rest') {
      const ran = await settle(page);
      if (ran !== Number(words[0])) found.push(`at rest after ${ran} frames, not ${words[0]}`);
    } else if (step === 'press') {
      await press(page, Number(words[0]), Number(words[1]), Number(words[2]), how, within);
    } else if (step === 'key') {
      await page.keyboard.press(words[1] === 'shift' ? `Shift+${words[0]}` : words[0]);
    } else if (step === 'hold') {
      for (let i = 0; i < Number(words[1]); ++i) await page.keyboard.down(words[0]);
      await page.keyboard.up(words[0]);
    } else if (step === 'shot') {
      const taken = await shot(page, {own});
      if (taken.blocks) found.push(`${words[0]}: ${taken.blocks}`);
      const differ = difference(taken.rgb, played.shots[words[0]]);
      if (differ) found.push(`${words[0]}: ${differ}`);
    }
  }
  return found;
}
