// What the page's tests share: the site served as a static host serves it (and stopped, for
// offline play), headless Chromium on a profile of the test's own, the page's state, the game's
// pixels and presses in game pixels, and the game's own images decoded for comparison.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, TYPES } from './harness.mjs';

export const kSourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const kSiteDir = process.env.QUILLMOSS_SITE || path.join(kSourceDir, 'build/web/site');
export const kSaveKey = 'quillmoss/save.txt';
export const kGameWidth = 800;
export const kGameHeight = 600;
// Long enough for a loaded machine to start Chromium and the program; never a measure of speed.
const kPatience = 30000;


// Serves `site` on 127.0.0.1 at a free port; stop() closes it and every connection, so that
// the browser then finds no network at all. Every answer must be asked again unless `cacheFor`
// gives the seconds a browser may keep it without asking, as a static host allows (with an
// entity tag, answered by "not modified"). `sent` counts the files sent whole, by path.
// As some hosts do, `cleanAddresses` answers each folder's index.html with a permanent redirect
// to the folder, and `injected` is added to every page the host sends, at the end of its head.
// `labelsGzip` sends the files the build compressed (.gzip) with Content-Encoding: gzip, as a
// host that takes the suffix for an encoding (the browser inflates them before the page sees
// them); `compressesAll` compresses every answer as it sends it, those files again too.
// `workerPrelude` goes at the top of the service worker as it is sent.
export async function serveSite(
  site = kSiteDir,
  { cacheFor = 0, cleanAddresses = false, injected = '', labelsGzip = false, compressesAll = false,
    workerPrelude = '' } = {},
) {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site at ${site}: build the web preset`);
  const sockets = new Set();
  const sent = new Map();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (cleanAddresses && url.pathname.endsWith('/index.html')) {
      response.writeHead(301, { Location: url.pathname.slice(0, -'index.html'.length) }).end();
      return;
    }
    let file = path.join(site, decodeURIComponent(url.pathname));
    if (!file.startsWith(site)) file = site;
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end('<!doctype html><title>Not found</title><p>Not found</p>');
        return;
      }
      if (injected && path.extname(file) === '.html') {
        bytes = Buffer.from(bytes.toString('utf8').replace('</head>', injected + '</head>'));
      }
      if (workerPrelude && path.basename(file) === 'service-worker.js') {
        bytes = Buffer.concat([Buffer.from(workerPrelude), bytes]);
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': cacheFor > 0 ? `max-age=${cacheFor}` : 'no-cache',
      };
      if (compressesAll) {
        bytes = zlib.gzipSync(bytes);
        headers['Content-Encoding'] = 'gzip';
      } else if (labelsGzip && path.extname(file) === '.gzip') {
        headers['Content-Encoding'] = 'gzip';
      }
      if (cacheFor > 0) {
        headers.ETag = `"${crypto.createHash('sha256').update(bytes).digest('hex')}"`;
        if (request.headers['if-none-match'] === headers.ETag) {
          response.writeHead(304, headers).end();
          return;
        }
      }
      sent.set(url.pathname, (sent.get(url.pathname) || 0) + 1);
      response.writeHead(200, headers);
      response.end(bytes);
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    async stop() {
      const closed = new Promise((resolve) => server.close(resolve));
      for (const socket of sockets) socket.destroy();
      await closed;
    },
  };
}

// A browser without DecompressionStream (an older Safari or Firefox), in the page and in its
// service worker: `page` runs in the page before its scripts, `worker` is the site's
// workerPrelude.
export const kWithoutInflating = {
  page: () => {
    delete window.DecompressionStream;
  },
  worker: 'delete self.DecompressionStream;\n',
};

export function newProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoss-web-profile-'));
}

// A profile whose settings block every site's data (cookies, storage) from the start, as a
// player's browser does when told to.
export function profileBlockingSiteData() {
  const profile = newProfile();
  fs.mkdirSync(path.join(profile, 'Default'));
  fs.writeFileSync(
    path.join(profile, 'Default', 'Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }),
  );
  return profile;
}

// Chromium (the harness's: Debian's, never a download) on `profile`, kept between launches as a
// player's is; a browser that cannot start fails the test with its reason.
export async function launch(profile = newProfile(), options = {}) {
  try {
    return await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath(),
      headless: true,
      args: chromiumArgs(),
      viewport: { width: 1280, height: 720 },
      ...options,
    });
  } catch (error) {
    throw new Error(`Chromium cannot start: ${error.message}`);
  }
}

// The page's state: starting, playing, ended, refused (storage), other-tab or error.
export function pageState(page) {
  return page.evaluate(() => document.body.dataset.state);
}

export function pageMessage(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    text: document.getElementById('message-text').textContent,
    button: document.getElementById('message-button').hidden
      ? ''
      : document.getElementById('message-button').textContent,
  }));
}

export async function waitForState(page, wanted) {
  const states = [].concat(wanted);
  await page.waitForFunction((states) => states.includes(document.body.dataset.state), states, {
    timeout: kPatience,
  });
  return pageState(page);
}

// The site's page, once it has started the game or said why not.
export async function openGame(context, url, { page, initScript } = {}) {
  page = page || (await context.newPage());
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state !== 'starting', null, {
    timeout: kPatience,
  });
  return page;
}

// The canvas as game pixels (RGBA, 800×600), whatever its backing store's size.
export async function gamePixels(page) {
  const base64 = await page.evaluate(
    ([width, height]) => {
      const scratch = document.createElement('canvas');
      scratch.width = width;
      scratch.height = height;
      const context = scratch.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.drawImage(document.getElementById('quillmoss'), 0, 0, width, height);
      const data = context.getImageData(0, 0, width, height).data;
      // As one base64 string: far quicker to hand over than an array of numbers.
      let text = '';
      for (let at = 0; at < data.length; at += 0x8000) {
        text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
      }
      return btoa(text);
    },
    [kGameWidth, kGameHeight],
  );
  return { width: kGameWidth, height: kGameHeight, data: new Uint8Array(Buffer.from(base64, 'base64')) };
}

export function pixelAt(picture, x, y) {
  const at = (y * picture.width + x) * 4;
  return Array.from(picture.data.subarray(at, at + 4));
}

// Polls the canvas until `test(pixels)` holds.
export async function waitForPicture(page, test, what) {
  const deadline = Date.now() + kPatience;
  for (;;) {
    const pixels = await gamePixels(page);
    if (test(pixels)) return pixels;
    if (Date.now() > deadline) throw new Error(`the canvas never showed ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A left press at game pixel (x, y), wherever the canvas lies and however large it is drawn.
export async function pressAt(page, x, y) {
  const box = await page.locator('#quillmoss').boundingBox();
  await page.mouse.click(
    box.x + ((x + 0.5) * box.width) / kGameWidth,
    box.y + ((y + 0.5) * box.height) / kGameHeight,
  );
}

// Polls `test(arg)` in the page (it may be async: page.waitForFunction takes a promise for a
// truthy value) until it gives a truthy value.
export async function waitInPage(page, test, arg, what) {
  const deadline = Date.now() + kPatience;
  for (;;) {
    if (await page.evaluate(test, arg)) return;
    if (Date.now() > deadline) throw new Error(`the page never came to ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Resolves once the site's service worker controls the page: the files it keeps are kept.
export async function keptForOffline(page) {
  await waitInPage(
    page,
    async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return Boolean(registration && registration.active && navigator.serviceWorker.controller);
    },
    null,
    'be kept by the service worker',
  );
}

// Resolves once no tab of the origin of `page` holds the game's lock.
export async function noTabHoldsTheGame(page) {
  await waitInPage(
    page,
    async () => (await navigator.locks.query()).held.every((lock) => lock.name !== 'quillmoss'),
    null,
    'a time when no tab holds the game',
  );
}

// A page of the site's origin that is not the game (a missing file's), once no tab of
// `context` holds the game's lock.
export async function pageOfOrigin(context, url) {
  const page = await context.newPage();
  await page.goto(url + 'not-the-game');
  await noTabHoldsTheGame(page);
  return page;
}

// Resolves once the page has shown two more animation frames: any frame the program had
// scheduled by then has run.
export function nextFrames(page) {
  return page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  );
}

export async function storedSave(page) {
  return page.evaluate((key) => window.localStorage.getItem(key), kSaveKey);
}

// ---- The game's own pictures -------------------------------------------------------------

// Decodes an 8-bit RGBA, non-interlaced PNG (what imagegen paints) to its RGBA bytes.
export function decodePng(file) {
  const bytes = fs.readFileSync(file);
  let width = 0;
  let height = 0;
  const idat = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9], body[12]], [8, 6, 0], `${file}: not 8-bit RGBA, flat`);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 4;
  const data = new Uint8Array(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= 4 ? data[y * stride + i - 4] : 0;
      const up = y > 0 ? data[(y - 1) * stride + i] : 0;
      const corner = y > 0 && i >= 4 ? data[(y - 1) * stride + i - 4] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      data[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  return { width, height, data };
}

export function image(name) {
  return decodePng(path.join(kSourceDir, 'img', name));
}

// ---- Places on the game's screens --------------------------------------------------------

// The play screen's room picture lies at 1:1 under everything at (0, 0)-(600, 600); its corner
// outside the board shows only on the play screen.
const room = image('heya.png');
const kRoomSpot = [10, 10];
export function showsPlayScreen(pixels) {
  return (
    pixelAt(pixels, ...kRoomSpot).join() === pixelAt(room, ...kRoomSpot).join() &&
    pixelAt(pixels, 590, 590).join() === pixelAt(room, 590, 590).join()
  );
}

// The title's logo is drawn across the middle of the screen's upper half; the title is up once
// some of it shows.
export function showsTitle(pixels) {
  if (showsPlayScreen(pixels)) return false;
  for (let x = 250; x < 550; x += 10) {
    const [r, g, b] = pixelAt(pixels, x, 200);
    if (r + g + b > 0) return true;
  }
  return false;
}

export const kContinue = [250, 410];
export const kNewStory = [550, 410];
export const kYes = [296, 417];

// On the 3×3 board each tile is 180 pixels from (30, 30), its face picture at 1:1.
const kBoardOrigin = 30;
const kTile = 180;
const front = image('omote.png');
export function tileCentre(column, row) {
  return [kBoardOrigin + kTile * column + kTile / 2, kBoardOrigin + kTile * row + kTile / 2];
}

// The tile a one-scramble 3×3 puzzle was made from: the back faces are the block around it.
export function scrambledTile(pixels) {
  const frontCentre = pixelAt(front, kTile / 2, kTile / 2).join();
  const back = new Set();
  for (let column = 0; column < 3; ++column) {
    for (let row = 0; row < 3; ++row) {
      if (pixelAt(pixels, ...tileCentre(column, row)).join() !== frontCentre) {
        back.add(`${column},${row}`);
      }
    }
  }
  for (let column = 0; column < 3; ++column) {
    for (let row = 0; row < 3; ++row) {
      const block = new Set();
      for (let c = column - 1; c <= column + 1; ++c) {
        for (let r = row - 1; r <= row + 1; ++r) {
          if (c >= 0 && c < 3 && r >= 0 && r < 3) block.add(`${c},${r}`);
        }
      }
      if (block.size === back.size && [...block].every((tile) => back.has(tile))) {
        return [column, row];
      }
    }
  }
  throw new Error(`the back faces (${[...back].join(' ')}) are no block around one tile`);
}

// From the title: continue, clear the one-scramble first stage, and go on to the next; the save
// then holds (3, 2).
export async function clearFirstStage(page) {
  await waitForPicture(page, showsTitle, 'the title');
  await pressAt(page, ...kContinue);
  const board = await waitForPicture(page, showsPlayScreen, 'the play screen');
  await pressAt(page, ...tileCentre(...scrambledTile(board)));
  await waitForPicture(page, (pixels) => !showsPlayScreen(pixels), 'the clear screen');
  await pressAt(page, 400, 300);
  await waitForPicture(page, showsPlayScreen, 'the next stage');
}

// The page playing: the title, and from it the play screen.
export async function playsFromTheTitle(page) {
  await waitForState(page, 'playing');
  await waitForPicture(page, showsTitle, 'the title');
  await pressAt(page, ...kContinue);
  await waitForPicture(page, showsPlayScreen, 'the play screen');
}

// ---- What a screen reader finds ------------------------------------------------------------

// The node of the accessibility tree (the DevTools protocol's full tree) of the element that
// `selector` finds, its lines (the text of each child, as read out: empty ones are skipped) and
// its properties by name; null where the element is not in the tree or is ignored there. With
// `focused`, also the role and name of the node that has the focus.
export async function accessible(page, selector) {
  const session = await page.context().newCDPSession(page);
  try {
    await session.send('DOM.enable');
    await session.send('Accessibility.enable');
    const { root } = await session.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { node } = await session.send('DOM.describeNode', { nodeId });
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const properties = (n) =>
      Object.fromEntries((n.properties || []).map((p) => [p.name, p.value && p.value.value]));
    const text = (n) =>
      n.role && n.role.value === 'StaticText'
        ? (n.name && n.name.value) || ''
        : (n.childIds || []).map((id) => byId.get(id)).filter(Boolean).map(text).join('');
    // The page itself counts as focused while it has the focus: the node is the innermost one.
    const focusedNode = nodes.filter((n) => !n.ignored && properties(n).focused === true).pop();
    const focused = focusedNode
      ? { role: focusedNode.role && focusedNode.role.value, name: focusedNode.name && focusedNode.name.value }
      : null;
    const found = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
    if (!found || found.ignored) return { node: null, focused };
    const lines = (found.childIds || [])
      .map((id) => byId.get(id))
      .filter(Boolean)
      .map(text)
      .filter((line) => line !== '');
    return {
      node: {
        role: found.role && found.role.value,
        name: found.name && found.name.value,
        properties: properties(found),
        lines,
        text: text(found),
      },
      focused,
    };
  } finally {
    await session.detach();
  }
}

// The lines of the screen in words as a screen reader finds them, polled until `wanted(lines)`.
export async function waitForWords(page, wanted, what) {
  const deadline = Date.now() + kPatience;
  for (;;) {
    const { node } = await accessible(page, '#quillmoss-screen');
    if (node && wanted(node.lines)) return node;
    if (Date.now() > deadline) {
      throw new Error(`the screen was never told as ${what}: ${JSON.stringify(node && node.lines)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The rows of a 3×3 board turned around (column, row), in words.
export function rowsTurnedAround(column, row) {
  const lines = [];
  for (let r = 0; r < 3; ++r) {
    const faces = [];
    for (let c = 0; c < 3; ++c) {
      faces.push(Math.abs(c - column) <= 1 && Math.abs(r - row) <= 1 ? 'back' : 'front');
    }
    lines.push(`Row ${r + 1}: ${faces.join(', ')}.`);
  }
  return lines;
}
