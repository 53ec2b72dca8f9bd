// Input as on the desktop: a tap is one left press where it lands, right and middle buttons reach
// the game as themselves, the page's own menu and selection stay off the canvas, the arrows, Tab,
// Enter and Space (with Shift, and held) play as the Linux build's keys do, and Escape, held or
// tapped between two frames, ends the game.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {openGame, press, reference, replay, runTo, settle, withSiteAndBrowser} from './harness.mjs';

let browser, site;
withSiteAndBrowser((opened) => ({browser, site} = opened));

const SEED = 11;

// The question opens at a press on "new story" and closes at the next: a tap pressing twice
// would leave it closed.
test('a tap is one left press at the tap, and plays the first stage to its clear', async () => {
  const played = reference(`seed ${SEED}
frames 5
press 1 600 300
frames 6
shot question
press 1 480 420
frames 7
press 1 100 300
rest
shot board
press-scrambled 0
rest
shot cleared
`);
  const {context, page, problems} = await openGame(
      browser, site.url,
      {seed: SEED, hasTouch: true, isMobile: true, viewport: {width: 1000, height: 700}});
  assert.deepEqual(await replay(page, played, {how: 'touch'}), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('right and middle presses reach the game as themselves, never as a left one', async () => {
  // On the title only a left press acts: a right or middle one on "continue" leaves it there.
  const played = reference(`seed ${SEED}
frames 2
press 2 100 300
frames 3
press 4 100 300
frames 4
shot title
press 1 100 300
rest
shot board
`);
  const {context, page, problems} = await openGame(browser, site.url, {seed: SEED});
  assert.deepEqual(await replay(page, played), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the context menu, text selection and double-tap zoom stay off the canvas', async () => {
  const {context, page} = await openGame(browser, site.url, {seed: SEED});
  const stopped = await page.evaluate(() => {
    const canvas = document.getElementById('quillmoss');
    const fire = (event) => !canvas.dispatchEvent(event);  // false when a handler stopped it
    return {
      contextmenu: fire(new MouseEvent('contextmenu', {bubbles: true, cancelable: true})),
      selectstart: fire(new Event('selectstart', {bubbles: true, cancelable: true})),
      touchAction: getComputedStyle(canvas).touchAction,
      userSelect: getComputedStyle(canvas).userSelect,
    };
  });
  assert.deepEqual(
      stopped, {contextmenu: true, selectstart: true, touchAction: 'none', userSelect: 'none'});
  await context.close();
});

test(
    'the arrows, Tab, Enter and Space play as the Linux build\'s keys, held ones repeating',
    async () => {
      // A held Enter presses once: pressing again would close the question it opens.
      const played = reference(`seed ${SEED}
frames 2
key Tab
frames 3
shot tab
key Tab shift
frames 4
hold ArrowRight 3
frames 7
shot right
hold Enter 2
frames 9
shot question
key ArrowLeft
key Space
frames 11
shot closed
`);
      const {context, page, problems} = await openGame(browser, site.url, {seed: SEED});
      assert.deepEqual(await replay(page, played), []);
      assert.deepEqual(problems, []);
      await context.close();
    });

test('Escape ends the game at the next frame, and no frame is asked for after', async () => {
  const {context, page} = await openGame(browser, site.url, {seed: SEED});
  await runTo(page, 3);
  await page.keyboard.down('Escape');
  await settle(page);
  assert.equal(await page.evaluate(() => window.quillmossEnded), 0);
  assert.equal(await page.evaluate(() => window.__clock.pending()), 0);
  await page.keyboard.up('Escape');
  await context.close();
});

// Escape pressed and let go before the next frame, on the title running its frames or on the
// board at rest: as the page's own key events one after the other, and as both in one task (an
// on-screen keyboard's, or a remote desktop's, sent at once).
for (const where of ['title', 'board at rest']) {
  for (const how of ['two key events', 'one task']) {
    test(`Escape tapped before the next frame ends the game (${where}, ${how})`, async () => {
      const {context, page} = await openGame(browser, site.url, {seed: SEED});
      await runTo(page, 3);
      if (where === 'board at rest') {
        await press(page, 1, 100, 300);
        await settle(page);
        assert.equal(await page.evaluate(() => window.__clock.pending()), 0, 'not at rest');
      }
      if (how === 'one task') {
        await page.evaluate(() => {
          for (const type of ['keydown', 'keyup']) {
            window.dispatchEvent(new KeyboardEvent(
                type, {key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true}));
          }
        });
      } else {
        await page.keyboard.press('Escape');
      }
      assert.equal(await page.evaluate(() => window.quillmossEnded), null, 'ended before a frame');
      await settle(page);
      assert.equal(await page.evaluate(() => window.quillmossEnded), 0);
      assert.equal(await page.evaluate(() => window.__clock.pending()), 0);
      await context.close();
    });
  }
}
