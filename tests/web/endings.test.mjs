// How a game in the page ends: Escape leaves a line and a button that starts it again, and a
// failure inside the program (a trap, an abort) an error line, never a canvas without a word.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

let site;
before(async () => {
  site = await web.serveSite();
});
after(async () => {
  await site.stop();
});

// Whether the page's message stands over the canvas, where the player looks.
async function messageShown(page) {
  return page.evaluate(() => {
    const message = document.getElementById('message');
    const box = message.getBoundingClientRect();
    const canvas = document.getElementById('quillmoss').getBoundingClientRect();
    return (
      getComputedStyle(message).display !== 'none' &&
      box.width > 0 &&
      box.left <= canvas.left + canvas.width / 2 &&
      box.right >= canvas.left + canvas.width / 2 &&
      box.top <= canvas.top + canvas.height / 2 &&
      box.bottom >= canvas.top + canvas.height / 2
    );
  });
}

// Stands in for a failure inside the program at its next frame: wraps the program's imports so
// that, once window.plantedFault is set, presenting a frame traps (a WebAssembly.RuntimeError
// thrown through the program's own frames, as an unreachable or an access out of bounds is)
// or calls the C library's abort as the program would.
function failOnRequest() {
  const wrap = (imports) => {
    for (const module of Object.values(imports || {})) {
      const functions = Object.entries(module).filter(([, f]) => typeof f === 'function');
      const abort = functions.find(([, f]) => f.name === '_abort');
      for (const [name, present] of functions) {
        if (present.name !== '_quillmoss_web_present') continue;
        module[name] = function (...args) {
          if (window.plantedFault === 'trap') throw new WebAssembly.RuntimeError('unreachable');
          if (window.plantedFault === 'abort') abort[1]();
          return present.apply(this, args);
        };
      }
    }
    return imports;
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (source, imports) => instantiate(source, wrap(imports));
  const streaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiateStreaming = (source, imports) => streaming(source, wrap(imports));
}

// The play screen's button back to the title.
const kPlayTitleButton = [745, 525];

describe('the end of a game', () => {
  test('Escape leaves "Quillmoss has ended" and a button that starts the game again', async () => {
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.waitForPicture(page, web.showsTitle, 'the title');
      await page.keyboard.down('Escape');
      await web.waitForState(page, 'ended');
      await page.keyboard.up('Escape');
      assert.deepEqual(await web.pageMessage(page), {
        state: 'ended',
        text: 'Quillmoss has ended',
        button: 'Start again',
      });
      assert.ok(await messageShown(page));

      await page.click('#message-button');
      await page.waitForLoadState();
      await web.waitForState(page, 'playing');
      await web.waitForPicture(page, web.showsTitle, 'the title again');
      await web.pressAt(page, ...web.kContinue);
      await web.waitForPicture(page, web.showsPlayScreen, 'the play screen');
    } finally {
      await context.close();
    }
  });

  // Each failure, with the line the page shows for it.
  const kFailures = [
    { fault: 'trap', what: 'a trap', line: 'Quillmoss stopped on an error: unreachable' },
    { fault: 'abort', what: 'an abort', line: 'Quillmoss stopped on an error: the program aborted' },
  ];
  for (const { fault, what, line } of kFailures) {
    test(`${what} inside the program shows an error line, and nothing plays after it`, async () => {
      const context = await web.launch();
      try {
        const page = await context.newPage();
        await page.addInitScript(failOnRequest);
        await web.openGame(context, site.url, { page });
        await web.waitForPicture(page, web.showsTitle, 'the title');
        await page.evaluate((fault) => {
          window.plantedFault = fault;
        }, fault);
        await web.pressAt(page, ...web.kContinue);
        await web.waitForState(page, 'error');
        const message = await web.pageMessage(page);
        assert.equal(message.text, line);
        assert.equal(message.button, 'Try again');
        assert.ok(await messageShown(page));

        // The program stands where it failed: the frame that failed is never shown.
        await page.evaluate(() => {
          window.plantedFault = undefined;
        });
        // Presses that would go back to the title and on to play, and keys that would walk the
        // keyboard's cursor: each a changed picture, were the game to play on.
        const before = await web.gamePixels(page);
        await web.pressAt(page, ...kPlayTitleButton);
        await web.pressAt(page, ...web.kContinue);
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('ArrowDown');
        await web.nextFrames(page);
        const later = await web.gamePixels(page);
        assert.ok(Buffer.from(later.data).equals(Buffer.from(before.data)), 'the game played on');
      } finally {
        await context.close();
      }
    });
  }

  // The program's own files, each failing to arrive (a network gone mid-load, a host missing one).
  for (const file of ['quillmoss.js', 'quillmoss.wasm', 'quillmoss.data']) {
    test(`a program whose ${file} cannot be fetched shows an error line`, async () => {
      const context = await web.launch();
      try {
        const page = await context.newPage();
        await page.route(`**/${file}`, (route) => route.abort());
        await web.openGame(context, site.url, { page });
        const message = await web.pageMessage(page);
        assert.equal(message.state, 'error');
        assert.match(message.text, /^Quillmoss stopped on an error: \S/);
        assert.equal(message.button, 'Try again');
        assert.ok(await messageShown(page));
      } finally {
        await context.close();
      }
    });
  }
});
