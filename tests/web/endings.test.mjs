// How a game in the page ends: Escape leaves a line and a button that starts it again, and a
// failure inside the program (a trap, an abort) an error line, never a canvas without a word.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

// The tests' variant of the program, with the hooks that make it fail from inside.
const kTestSiteDir =
  process.env.QUILLMOSS_TEST_SITE || path.join(web.kSourceDir, 'build/web/test-site');
const kProgramFiles = [
  'quillmoss.js',
  'quillmoss.wasm',
  'quillmoss.wasm.gzip',
  'quillmoss.data',
  'quillmoss.data.gzip',
];

let site;
// The site's own page around the tests' variant of the program. Its service worker stays out:
// the files it keeps are the site's own program.
let failingFolder;
let failingSite;
before(async () => {
  site = await web.serveSite();
  failingFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoss-failing-site-'));
  fs.cpSync(web.kSiteDir, failingFolder, { recursive: true });
  fs.rmSync(path.join(failingFolder, 'service-worker.js'));
  for (const file of kProgramFiles) {
    fs.copyFileSync(path.join(kTestSiteDir, file), path.join(failingFolder, file));
  }
  failingSite = await web.serveSite(failingFolder);
});
after(async () => {
  await site.stop();
  await failingSite.stop();
  fs.rmSync(failingFolder, { recursive: true, force: true });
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

// A failure inside the program at its next frame: once window.plantedFault is set, the program's
// next frame, as it hands its picture to the page's canvas, calls the tests' hook that traps (an
// unreachable reached, as an access out of bounds traps) or calls the C library's abort, so that
// the failure unwinds through the program's own frames. The hooks are the program's exported
// functions on the module its factory resolves to: the program's script sets the factory as the
// global Quillmoss, and the page calls it through the wrapper the global then gives.
function failOnRequest() {
  let factory;
  let program;
  Object.defineProperty(window, 'Quillmoss', {
    configurable: true,
    get: () =>
      factory &&
      ((settings) =>
        factory(settings).then((made) => {
          program = made;
          return made;
        })),
    set: (made) => {
      factory = made;
    },
  });
  const hooks = { trap: '_quillmoss_test_trap', abort: '_quillmoss_test_abort' };
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const hook = hooks[window.plantedFault];
    if (hook) {
      if (!program) throw new Error('the planted fault came before the program was ready');
      program[hook]();
    }
    return putImageData.apply(this, args);
  };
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
        await web.openGame(context, failingSite.url, { page });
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

  // The same failures in the game's first frame, which runs inside main as the game starts.
  for (const { fault, what, line } of kFailures) {
    test(`${what} as the game starts shows an error line`, async () => {
      const context = await web.launch();
      try {
        const page = await context.newPage();
        await page.addInitScript(failOnRequest);
        await page.addInitScript((fault) => {
          window.plantedFault = fault;
        }, fault);
        await web.openGame(context, failingSite.url, { page });
        assert.deepEqual(await web.pageMessage(page), {
          state: 'error',
          text: line,
          button: 'Try again',
        });
        assert.ok(await messageShown(page));
      } finally {
        await context.close();
      }
    });
  }

  // The program's own files, each failing to arrive (a network gone mid-load, a host missing one):
  // the code and the data as this browser fetches them, compressed.
  for (const file of ['quillmoss.js', 'quillmoss.wasm.gzip', 'quillmoss.data.gzip']) {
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
