// The page around the game: one screen at any window size (no scroll bars), the game centred on
// a dark background with one line below it, the game's name and a link to its source.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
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
