// The site as an app: after the first visit it reloads and plays with no network at all, and the
// browser finds it installable, with the name, colours and icons (imagegen's) it declares. So on
// the hosts it meets: one that redirects its page to its folder, two builds in two folders of one
// site, and one that changes its page (the page then says that it is not kept).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

// What the page's line says: the game's name and its source, and whether the site could not be
// kept for offline play.
const kLine = 'Quillmoss · How to play · source';
const kNotKeptLine = 'Quillmoss · How to play · source · Offline play could not be kept on this host';

function lineOf(page) {
  return page.evaluate(() => document.getElementById('quillmoss-line').textContent.trim());
}

// Makes the site in `folder` the next build: one file changed, and the service worker written
// again as the build writes it.
function nextBuild(folder, mark) {
  fs.appendFileSync(path.join(folder, 'page.css'), mark);
  execFileSync('cmake', [
    `-DSITE_DIR=${folder}`,
    `-DTEMPLATE=${path.join(web.kSourceDir, 'src/kit/web/service-worker.js.in')}`,
    `-DOUTPUT=${path.join(folder, 'service-worker.js')}`,
    '-P',
    path.join(web.kSourceDir, 'src/kit/web/service_worker.cmake'),
  ]);
}

function copyOfSite() {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoss-web-site-'));
  fs.cpSync(web.kSiteDir, copy, { recursive: true });
  return copy;
}

// A PNG's width and height as its header (IHDR, the first chunk) gives them.
function pngSize(bytes) {
  assert.ok(bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])), 'not a PNG');
  assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

// A launcher cuts a maskable icon to its own shape, keeping at least the circle four fifths of it
// across in the middle: every pixel is opaque, outside that circle there is only the ground, one
// colour, and the picture on it reaches out to near the circle's edge.
function safeInItsCircle(icon) {
  const { width, height, data } = icon;
  assert.equal(width, height);
  const radius = 0.4 * width;
  const pixels = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const ground = pixels.getUint32(0);
  let reach = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      assert.equal(data[at + 3], 255, `the pixel at ${x}, ${y} is not opaque`);
      const colour = pixels.getUint32(at);
      const away = Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2);
      if (colour === ground) continue;
      // The pixel's centre outside the circle by more than half its diagonal: all of it outside.
      assert.ok(away <= radius + Math.SQRT1_2, `the pixel at ${x}, ${y} is painted outside the safe circle`);
      reach = Math.max(reach, away);
    }
  }
  assert.ok(reach >= 0.9 * radius, `the picture reaches only ${reach} of the safe circle's ${radius} pixels`);
}

describe('offline and installable', () => {
  test('after the first visit the game reloads and plays with no network', async () => {
    // As a static host answers: kept by the browser for ten minutes.
    const site = await web.serveSite(web.kSiteDir, { cacheFor: 600 });
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.keptForOffline(page);
      assert.equal(await lineOf(page), kLine);
      // What the worker keeps it takes from the browser's cache, not from the network again
      // (the page itself a browser keeps apart from what the page loads); of the program's code
      // and data, only the compressed forms this browser's page asks for.
      const kSentOnce = ['/quillmoss.js', '/quillmoss.wasm.gzip', '/quillmoss.data.gzip', '/page.js'];
      for (const file of kSentOnce) {
        assert.equal(site.sent.get(file), 1, `${file} was sent ${site.sent.get(file)} times`);
      }
      for (const file of ['/quillmoss.wasm', '/quillmoss.data']) {
        assert.equal(site.sent.get(file), undefined, `${file} was sent`);
      }
      await site.stop();
      await assert.rejects(fetch(site.url), 'the site is still served');

      // Twice: the page the worker gave is kept as well as the one the network gave.
      for (let reload = 0; reload < 2; ++reload) {
        await page.reload();
        await web.playsFromTheTitle(page);
      }
    } finally {
      await context.close();
      await site.stop().catch(() => {});
    }
  });

  test('offline, a visit fetches nothing that fails, and the tab shows its icon', async () => {
    // As run.sh serves the site: asked again at every load, so the browser's cache holds nothing
    // the worker does not keep.
    const site = await web.serveSite();
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.keptForOffline(page);
      await site.stop();

      const failed = [];
      context.on('requestfailed', (request) => failed.push(`${request.url()}: ${request.failure().errorText}`));
      page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning') failed.push(`said: ${message.text()}`);
      });
      const tabIcon = page.waitForRequest((request) => request.url().endsWith('/icons/48.png'));
      await page.reload();
      await web.playsFromTheTitle(page);
      const icon = await (await tabIcon).response();
      assert.ok(icon, `the tab's icon did not come: ${failed.join('; ')}`);
      assert.equal(icon.status(), 200);
      assert.ok(icon.fromServiceWorker(), 'the tab\'s icon did not come from the worker');
      const painted = fs.readFileSync(path.join(web.kSourceDir, 'packaging/icons/48.png'));
      assert.ok((await icon.body()).equals(painted), 'the tab shows another picture');
      // What the browser fetches after the page's load (the manifest's icon it checks) has come.
      await page.waitForLoadState('networkidle');
      assert.deepEqual(failed, []);
    } finally {
      await context.close();
      await site.stop().catch(() => {});
    }
  });

  test('the browser can install it, named and coloured, with the icons imagegen paints', async () => {
    const site = await web.serveSite();
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.keptForOffline(page);
      const devtools = await context.newCDPSession(page);
      const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);

      const { url, errors } = await devtools.send('Page.getAppManifest');
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(fs.readFileSync(path.join(web.kSiteDir, 'manifest.webmanifest')));
      assert.equal(url, new URL('manifest.webmanifest', site.url).href);
      assert.equal(manifest.name, 'Quillmoss');
      assert.equal(manifest.display, 'standalone');
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      const [r, g, b] = manifest.background_color.match(/\w\w/g).map((hex) => parseInt(hex, 16));
      assert.equal(background, `rgb(${r}, ${g}, ${b})`, 'the app opens in another colour');
      assert.equal(
        await page.evaluate(() => document.querySelector('meta[name=theme-color]').content),
        manifest.theme_color,
      );

      // Each icon is imagegen's, byte for byte, served as the site serves it, and of the size it
      // claims; there is one of 512 pixels for splash screens and one a launcher may cut to its
      // own shape.
      assert.ok(manifest.icons.some((icon) => icon.sizes === '192x192'));
      assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512' && (icon.purpose || 'any') === 'any'));
      assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'), 'no maskable icon');
      for (const icon of manifest.icons) {
        const size = Number(icon.sizes.split('x')[0]);
        assert.equal(icon.sizes, `${size}x${size}`);
        const name = path.basename(icon.src);
        const served = Buffer.from(await (await fetch(new URL(icon.src, site.url))).arrayBuffer());
        const painted = fs.readFileSync(path.join(web.kSourceDir, 'packaging/icons', name));
        assert.ok(served.equals(painted), `${icon.src} is not packaging/icons/${name}`);
        assert.deepEqual(pngSize(served), { width: size, height: size }, icon.src);
        if (icon.purpose === 'maskable') safeInItsCircle(web.decodePng(path.join(web.kSourceDir, 'packaging/icons', name)));
      }

      // An install dialog shows the game on a wide screen and on a phone: each picture of the
      // size it claims, as Chromium takes them (320 to 3840 pixels a side, the long side at most
      // 2.3 times the short), landscape for wide screens and upright for narrow ones.
      const forms = manifest.screenshots.map((shot) => shot.form_factor).sort();
      assert.deepEqual(forms, ['narrow', 'wide']);
      for (const shot of manifest.screenshots) {
        const [width, height] = shot.sizes.split('x').map(Number);
        assert.equal(shot.sizes, `${width}x${height}`);
        assert.equal(shot.type, 'image/png');
        assert.ok(shot.label, `${shot.src} has no label`);
        const answer = await fetch(new URL(shot.src, site.url));
        assert.equal(answer.status, 200, shot.src);
        assert.deepEqual(pngSize(Buffer.from(await answer.arrayBuffer())), { width, height }, shot.src);
        assert.ok(Math.min(width, height) >= 320 && Math.max(width, height) <= 3840, shot.sizes);
        assert.ok(Math.max(width, height) <= 2.3 * Math.min(width, height), shot.sizes);
        assert.equal(width > height, shot.form_factor === 'wide', `${shot.src} (${shot.form_factor}) is ${shot.sizes}`);
      }
    } finally {
      await context.close();
      await site.stop();
    }
  });

  test('a new build replaces the kept one whole, and plays offline in its turn', async () => {
    const copy = copyOfSite();
    // Kept by the browser for ten minutes, so that the browser still holds the old build's
    // files when the next build is served.
    const site = await web.serveSite(copy, { cacheFor: 600 });
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.keptForOffline(page);
      const kept = await page.evaluate(() => caches.keys());
      assert.equal(kept.length, 1);
      // What an earlier build of the game kept, under the name it gave its files then, goes too.
      await page.evaluate(() => caches.open('quillmoss-0123456789abcdef'));

      const kMark = '/* the next build */';
      nextBuild(copy, kMark);
      await page.reload();
      // The browser looks for a new worker a little after the page has loaded.
      await web.waitInPage(
        page,
        async (old) => {
          const names = await caches.keys();
          return names.length === 1 && names[0] !== old;
        },
        kept[0],
        'keep the next build alone',
      );

      await site.stop();
      await page.reload();
      await web.playsFromTheTitle(page);
      const style = await page.evaluate(async () => (await fetch('page.css')).text());
      assert.ok(style.endsWith(kMark), 'the kept page.css is the old build\'s');
    } finally {
      await context.close();
      await site.stop().catch(() => {});
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });

  test('on a host that redirects index.html to its folder, every later visit plays, online and offline', async () => {
    const site = await web.serveSite(web.kSiteDir, { cleanAddresses: true });
    const context = await web.launch();
    try {
      const answer = await fetch(new URL('index.html', site.url), { redirect: 'manual' });
      assert.equal(answer.status, 301, 'the host does not redirect index.html');
      assert.equal(answer.headers.get('location'), '/');
      const page = await web.openGame(context, site.url);
      await web.keptForOffline(page);
      await page.reload();
      await web.playsFromTheTitle(page);
      await site.stop();
      await page.reload();
      await web.playsFromTheTitle(page);
      assert.equal(await lineOf(page), kLine);
    } finally {
      await context.close();
      await site.stop().catch(() => {});
    }
  });

  test('two builds in two folders of one site (a game and its test copy) each play offline', async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoss-web-sites-'));
    const kFolders = ['game/', 'test/'];
    for (const folder of kFolders) {
      fs.cpSync(web.kSiteDir, path.join(root, folder), { recursive: true });
    }
    const kMark = '/* the test copy */';
    nextBuild(path.join(root, 'test'), kMark);
    fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>Two folders</title>');
    const site = await web.serveSite(root);
    const context = await web.launch();
    try {
      // A page of the site outside both folders sees the game's lock let go between visits.
      const watcher = await web.pageOfOrigin(context, site.url);
      for (const folder of kFolders) {
        const page = await web.openGame(context, site.url + folder);
        await web.keptForOffline(page);
        await page.close();
        await web.noTabHoldsTheGame(watcher);
      }
      const kept = await watcher.evaluate(() => caches.keys());
      assert.equal(kept.length, 2, 'not both builds are kept');

      await site.stop();
      for (const folder of kFolders) {
        const page = await web.openGame(context, site.url + folder);
        await web.playsFromTheTitle(page);
        const style = await page.evaluate(async () => (await fetch('page.css')).text());
        assert.equal(style.endsWith(kMark), folder === 'test/', `${folder} plays the other build`);
        await page.close();
        await web.noTabHoldsTheGame(watcher);
      }
    } finally {
      await context.close();
      await site.stop().catch(() => {});
      fs.rmSync(root, { recursive: true, force: true });
    }
  });

  test('on a host that changes the page, the line says offline play is not kept, and the game plays', async () => {
    // As a host that adds a script of its own to every page it sends.
    const site = await web.serveSite(web.kSiteDir, {
      injected: '<script>window.hostWasHere = true;</script>',
    });
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      assert.equal(await page.evaluate(() => window.hostWasHere), true, 'the page is the one sent');
      // At every visit, as the browser tries again, and nothing is kept of a site not kept whole.
      for (let visit = 0; visit < 2; ++visit) {
        if (visit > 0) await page.reload();
        await web.waitInPage(
          page,
          (line) => document.getElementById('quillmoss-line').textContent.trim() === line,
          kNotKeptLine,
          'say that offline play is not kept',
        );
        assert.deepEqual(await page.evaluate(() => caches.keys()), []);
        await web.playsFromTheTitle(page);
      }
    } finally {
      await context.close();
      await site.stop();
    }
  });
});
