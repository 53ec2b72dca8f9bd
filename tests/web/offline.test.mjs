// The site as an app: after the first visit it reloads and plays with no network at all, and the
// browser finds it installable, with the name, colours and icons (imagegen's) it declares.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

// Resolves once the site's service worker controls the page: the files it keeps are kept.
async function keptForOffline(page) {
  await web.waitInPage(
    page,
    async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return Boolean(registration && registration.active && navigator.serviceWorker.controller);
    },
    null,
    'be kept by the service worker',
  );
}

async function playsFromTheTitle(page) {
  await web.waitForState(page, 'playing');
  await web.waitForPicture(page, web.showsTitle, 'the title');
  await web.pressAt(page, ...web.kContinue);
  await web.waitForPicture(page, web.showsPlayScreen, 'the play screen');
}

describe('offline and installable', () => {
  test('after the first visit the game reloads and plays with no network', async () => {
    // As a static host answers: kept by the browser for ten minutes.
    const site = await web.serveSite(web.kSiteDir, { cacheFor: 600 });
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await keptForOffline(page);
      // What the worker keeps it takes from the browser's cache, not from the network again
      // (the page itself a browser keeps apart from what the page loads).
      for (const file of ['/quillmoss.js', '/quillmoss.wasm', '/quillmoss.data', '/page.js']) {
        assert.equal(site.sent.get(file), 1, `${file} was sent ${site.sent.get(file)} times`);
      }
      await site.stop();
      await assert.rejects(fetch(site.url), 'the site is still served');

      // Twice: the page the worker gave is kept as well as the one the network gave.
      for (let reload = 0; reload < 2; ++reload) {
        await page.reload();
        await playsFromTheTitle(page);
      }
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
      await keptForOffline(page);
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

      // Each icon is the desktop's of that size, byte for byte, served as the site serves it.
      assert.ok(manifest.icons.some((icon) => icon.sizes === '192x192'));
      for (const icon of manifest.icons) {
        const size = Number(icon.sizes.split('x')[0]);
        assert.equal(icon.sizes, `${size}x${size}`);
        const served = Buffer.from(await (await fetch(new URL(icon.src, site.url))).arrayBuffer());
        const painted = fs.readFileSync(path.join(web.kSourceDir, 'packaging/icons', `${size}.png`));
        assert.ok(served.equals(painted), `${icon.src} is not packaging/icons/${size}.png`);
        assert.equal(web.decodePng(path.join(web.kSourceDir, 'packaging/icons', `${size}.png`)).width, size);
      }
    } finally {
      await context.close();
      await site.stop();
    }
  });

  test('a new build replaces the kept one whole, and plays offline in its turn', async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoss-web-site-'));
    fs.cpSync(web.kSiteDir, copy, { recursive: true });
    // Kept by the browser for ten minutes, so that the browser still holds the old build's
    // files when the next build is served.
    const site = await web.serveSite(copy, { cacheFor: 600 });
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await keptForOffline(page);
      const kept = await page.evaluate(() => caches.keys());
      assert.equal(kept.length, 1);

      // The next build: one file changed, and the service worker written again as the build
      // writes it.
      const kMark = '/* the next build */';
      fs.appendFileSync(path.join(copy, 'page.css'), kMark);
      execFileSync('cmake', [
        `-DSITE_DIR=${copy}`,
        `-DTEMPLATE=${path.join(web.kSourceDir, 'src/kit/web/service-worker.js.in')}`,
        `-DOUTPUT=${path.join(copy, 'service-worker.js')}`,
        '-P',
        path.join(web.kSourceDir, 'src/kit/web/service_worker.cmake'),
      ]);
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
      await playsFromTheTitle(page);
      const style = await page.evaluate(async () => (await fetch('page.css')).text());
      assert.ok(style.endsWith(kMark), 'the kept page.css is the old build\'s');
    } finally {
      await context.close();
      await site.stop().catch(() => {});
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });
});
