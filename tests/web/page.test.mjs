// The page around the game: one screen at any window size (no scroll bars), the game centred on
// a dark background with one line below it, the game's name, how to play and a link to its
// source; laid out at its final size before the game starts, saying how far the game has loaded
// on a slow link, and how to play by mouse, touch and keyboard.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { TYPES } from './harness.mjs';
import * as web from './page_helpers.mjs';

const kSource = 'https://github.com/quillmoss/quillmoss';

// Desktop windows, a tablet, and a phone held either way.
const kWindows = [
  { width: 1280, height: 720 },
  { width: 1920, height: 1080 },
  { width: 1024, height: 768 },
  { width: 800, height: 600 },
  { width: 390, height: 844 },
  { width: 844, height: 390 },
];

let site;
let context;
before(async () => {
  site = await web.serveSite();
  context = await web.launch();
});
after(async () => {
  await context.close();
  await site.stop();
});

describe('the page', () => {
  for (const size of kWindows) {
    test(`is one screen at ${size.width}×${size.height}, the game centred, one line below`, async () => {
      // The tab of the size before has let go of the game's lock.
      await (await web.pageOfOrigin(context, site.url)).close();
      const page = await context.newPage();
      try {
        await page.setViewportSize(size);
        await web.openGame(context, site.url, { page });
        await web.waitForPicture(page, web.showsTitle, 'the title');
        const layout = await page.evaluate(() => {
          const box = (element) => element.getBoundingClientRect().toJSON();
          const root = document.documentElement;
          const line = document.getElementById('quillmoss-line');
          const link = line.querySelector('a');
          return {
            window: { width: window.innerWidth, height: window.innerHeight },
            scroll: { width: root.scrollWidth, height: root.scrollHeight },
            canvas: box(document.getElementById('quillmoss')),
            line: box(line),
            text: line.textContent.trim(),
            link: link && link.href,
            lineHeight: parseFloat(getComputedStyle(line).lineHeight),
            background: getComputedStyle(document.body).backgroundColor,
          };
        });
        const { window: view, canvas, line } = layout;
        assert.ok(layout.scroll.width <= view.width, `scrolls sideways: ${layout.scroll.width}`);
        assert.ok(layout.scroll.height <= view.height, `scrolls down: ${layout.scroll.height}`);
        assert.ok(canvas.left >= 0 && canvas.right <= view.width, 'the game is cut off');
        assert.ok(canvas.top >= 0 && line.bottom <= view.height, 'the game or its line is cut off');
        assert.ok(Math.abs(canvas.left - (view.width - canvas.right)) <= 1, 'not centred across');
        assert.ok(Math.abs(canvas.top - (view.height - line.bottom)) <= 1, 'not centred down');
        assert.ok(line.top >= canvas.bottom - 0.5, 'the line is not below the game');
        assert.ok(line.height <= layout.lineHeight + 0.5, 'the line takes more than one line');
        assert.equal(layout.text, 'Quillmoss · How to play · source');
        assert.equal(layout.link, kSource);
        const [r, g, b] = layout.background.match(/\d+/g).map(Number);
        assert.ok(Math.max(r, g, b) < 40, `the background is not dark: ${layout.background}`);
      } finally {
        await page.close();
      }
    });
  }
});

describe('as it starts', () => {
  // Where nothing has laid the page out at its final size, the canvas first takes 800×600 CSS
  // pixels and the line below it moves when the program fits it: on a phone, by 150 pixels.
  const kScreens = [
    ['a phone held upright', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
    ['a phone on its side', { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
    ['a laptop at 125 %', { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1.25 }],
    ['a large desktop', { viewport: { width: 1920, height: 1080 } }],
  ];
  for (const [name, options] of kScreens) {
    test(`on ${name} nothing moves between the page's first layout and the game's title`, async () => {
      const context = await web.launch(web.newProfile(), options);
      try {
        const page = await context.newPage();
        await page.addInitScript(() => {
          window.__shifts = [];
          new PerformanceObserver((list) => {
            // What moved, and by how much of the screen.
            for (const entry of list.getEntries()) {
              const moved = entry.sources.map((source) => source.node && (source.node.id || source.node.nodeName));
              window.__shifts.push(`${moved.join(' ')}: ${entry.value}`);
            }
          }).observe({ type: 'layout-shift', buffered: true });
          document.addEventListener('DOMContentLoaded', () => {
            const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
            window.__first = {
              state: document.body.dataset.state,
              canvas: box('quillmoss'),
              line: box('quillmoss-line'),
            };
          });
        });
        await web.openGame(context, site.url, { page });
        await web.waitForPicture(page, web.showsTitle, 'the title');
        const { first, last, shifts } = await page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          return {
            first: window.__first,
            last: { canvas: box('quillmoss'), line: box('quillmoss-line') },
            shifts: window.__shifts,
          };
        });
        assert.equal(first.state, 'starting', 'laid out only once the program ran');
        assert.deepEqual(first.canvas, last.canvas);
        assert.deepEqual(first.line, last.line);
        assert.deepEqual(shifts, [], 'the page shifted');
      } finally {
        await context.close();
      }
    });
  }
});

describe('on a slow link', () => {
  // Serves the site with the data file `stalled` held after its first `sent` bytes until
  // release(); `workerPrelude` at the top of the service worker, as serveSite's.
  async function stalledSite(sent, { stalled = '/quillmoss.data.gzip', workerPrelude = '' } = {}) {
    const held = [];
    const server = http.createServer((request, response) => {
      const name = new URL(request.url, 'http://127.0.0.1').pathname;
      let file = path.join(web.kSiteDir, name === '/' ? 'index.html' : decodeURIComponent(name));
      if (!fs.existsSync(file) || !file.startsWith(web.kSiteDir)) {
        response.writeHead(404).end();
        return;
      }
      let bytes = fs.readFileSync(file);
      if (name === '/service-worker.js') bytes = Buffer.concat([Buffer.from(workerPrelude), bytes]);
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': bytes.length,
        'Cache-Control': 'no-store',
      });
      if (name !== stalled) {
        response.end(bytes);
        return;
      }
      response.write(bytes.subarray(0, sent));
      held.push(() => response.end(bytes.subarray(sent)));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    let released = false;
    return {
      url: `http://127.0.0.1:${server.address().port}/`,
      release() {
        released = true;
        for (const go of held.splice(0)) go();
      },
      stop() {
        if (!released) this.release();
        server.closeAllConnections();
        return new Promise((resolve) => server.close(resolve));
      },
      get waiting() {
        return held.length;
      },
    };
  }

  // What comes over the wire is counted: the compressed files where the browser inflates them,
  // else the files as they lie.
  const kBrowsers = [
    { browser: 'a browser that inflates gzip', suffix: '.gzip' },
    { browser: 'a browser without DecompressionStream', suffix: '', without: web.kWithoutInflating },
  ];
  for (const { browser, suffix, without } of kBrowsers) {
    test(`the page says the game is loading and how far, until the first picture, in ${browser}`, async () => {
      const kSent = 100 * 1024;
      const code = fs.statSync(path.join(web.kSiteDir, 'quillmoss.wasm' + suffix)).size;
      const data = fs.statSync(path.join(web.kSiteDir, 'quillmoss.data' + suffix)).size;
      // Whole kilobytes: all of the code and the data's first 100 KB, of the two whole.
      const wanted = `Loading the game: ${Math.round((code + kSent) / 1024)} of ${Math.round((code + data) / 1024)} KB`;
      const slow = await stalledSite(kSent, {
        stalled: '/quillmoss.data' + suffix,
        workerPrelude: without ? without.worker : '',
      });
      const context = await web.launch();
      try {
        const page = await context.newPage();
        if (without) await page.addInitScript(without.page);
        await page.goto(slow.url);
        await web.waitInPage(
          page,
          (wanted) => document.getElementById('loading-text').textContent === wanted,
          wanted,
          `saying "${wanted}"`,
        );
        const loading = await page.evaluate(() => {
          const bar = document.getElementById('loading-bar');
          const shown = document.getElementById('loading').getBoundingClientRect();
          const canvas = document.getElementById('quillmoss').getBoundingClientRect();
          return {
            state: document.body.dataset.state,
            value: bar.value,
            max: bar.max,
            over: shown.width > 0 && shown.left >= canvas.left && shown.right <= canvas.right &&
              shown.top >= canvas.top && shown.bottom <= canvas.bottom,
          };
        });
        assert.deepEqual(loading, { state: 'starting', value: code + kSent, max: code + data, over: true });
        slow.release();
        await web.waitForPicture(page, web.showsTitle, 'the title');
        assert.equal(await web.pageState(page), 'playing');
        assert.equal(await page.locator('#loading').isVisible(), false, 'still says it is loading');
      } finally {
        await context.close();
        await slow.stop();
      }
    });
  }

  // A phone as Lighthouse's mobile run shows the page, and a desktop window.
  const kFirstPictureScreens = [
    ['a phone', { viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true }],
    ['a desktop', { viewport: { width: 1350, height: 940 } }],
  ];
  for (const [name, options] of kFirstPictureScreens) {
    test(`on ${name} the page's first picture is its largest, and the program's files are fetched after it`, async () => {
      // Fetched with the page, the program's files come before its first picture on a fast link,
      // and Lighthouse's slow phone then takes that picture as waiting for all of them. Nothing
      // painted later (the loading line as it counts the bytes) is larger than what it holds.
      const slow = await stalledSite(100 * 1024);
      const context = await web.launch(web.newProfile(), options);
      try {
        const page = await context.newPage();
        await page.addInitScript(() => {
          window.__largest = [];
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
              const what = entry.element && (entry.element.id || entry.element.textContent.slice(0, 40));
              window.__largest.push({ at: entry.startTime, what });
            }
          }).observe({ type: 'largest-contentful-paint', buffered: true });
        });
        await page.goto(slow.url);
        await web.waitInPage(
          page,
          () => /^Loading the game: \d+ of \d+ KB$/.test(document.getElementById('loading-text').textContent),
          null,
          'count the bytes',
        );
        slow.release();
        await web.waitForPicture(page, web.showsTitle, 'the title');
        const { first, largest, fetched } = await page.evaluate(() => ({
          first: performance.getEntriesByName('first-contentful-paint')[0].startTime,
          largest: window.__largest,
          fetched: performance
            .getEntriesByType('resource')
            .filter((entry) => /\/quillmoss\.(js|wasm|data)(\.gzip)?$/.test(entry.name))
            .map((entry) => ({ file: entry.name.replace(/.*\//, ''), at: entry.startTime })),
        }));
        assert.deepEqual(fetched.map((entry) => entry.file).sort(), [
          'quillmoss.data.gzip',
          'quillmoss.js',
          'quillmoss.wasm.gzip',
        ]);
        for (const entry of fetched) {
          assert.ok(entry.at >= first, `${entry.file} was fetched at ${entry.at} ms, before the first picture at ${first} ms`);
        }
        assert.ok(largest.length > 0, 'no largest paint');
        for (const entry of largest) {
          assert.equal(entry.at, first, `a later paint was larger: ${entry.what} at ${entry.at} ms, the first at ${first} ms`);
        }
      } finally {
        await context.close();
        await slow.stop();
      }
    });
  }
});

describe('how to play', () => {
  const kRules = [
    /turns it over together with the tiles around it: the 3×3 block around it/,
    /The stars beside the board are the presses left/,
    /a press on the label \(easy, normal or hard\) changes the stage/,
    /retry deals a new puzzle of the same stage/,
    /title goes back to the title screen/,
    /the arrows and Tab move a frame between the game's places, Enter or Space presses/,
    /Tab past the last place \(Shift\+Tab before the first\) leaves the game for the page/,
  ];

  // The dialog as a screen reader finds it: open or not, its name and its rules.
  async function howToPlay(page) {
    const { node } = await web.accessible(page, '#how');
    return node;
  }
  async function readable(page) {
    const node = await howToPlay(page);
    assert.ok(node, 'How to play is not in the accessibility tree');
    assert.equal(node.role, 'dialog');
    assert.equal(node.name, 'How to play');
    for (const rule of kRules) assert.match(node.text, rule);
    // The game plays on behind it: nothing has ended it.
    assert.equal(await web.pageState(page), 'playing');
  }
  // Closed, it covers nothing: the middle of the game is the canvas's.
  async function closedAndOutOfTheWay(page) {
    assert.equal(await howToPlay(page), null, 'How to play is still open');
    const onTop = await page.evaluate(() => {
      const box = document.getElementById('quillmoss').getBoundingClientRect();
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2).id;
    });
    assert.equal(onTop, 'quillmoss');
  }

  for (const how of ['mouse', 'touch', 'keyboard']) {
    test(`opens from the page's line by ${how}, is read whole, and closes`, async () => {
      const touch = how === 'touch';
      const context = await web.launch(
        web.newProfile(),
        touch ? { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true } : {},
      );
      try {
        const page = await web.openGame(context, site.url);
        await web.waitForPicture(page, web.showsTitle, 'the title');
        await closedAndOutOfTheWay(page);
        if (how === 'keyboard') {
          // Past the title's two places, the page's own controls: How to play first.
          for (let i = 0; i < 3; ++i) await page.keyboard.press('Tab');
          await page.waitForFunction(() => document.activeElement.id === 'how-button');
          await page.keyboard.press('Enter');
        } else if (touch) {
          await page.locator('#how-button').tap();
        } else {
          await page.locator('#how-button').click();
        }
        await page.waitForFunction(() => document.getElementById('how').open);
        await readable(page);
        if (how === 'keyboard') await page.keyboard.press('Escape');
        else if (touch) await page.locator('#how-close').tap();
        else await page.locator('#how-close').click();
        await page.waitForFunction(() => !document.getElementById('how').open);
        await closedAndOutOfTheWay(page);
        // Escape closed the dialog, not the game.
        assert.equal(await web.pageState(page), 'playing');
        await web.waitForPicture(page, web.showsTitle, 'the title still');
      } finally {
        await context.close();
      }
    });
  }
});
