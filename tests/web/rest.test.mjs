// The loop in the page: 60 game frames a second on a 60, 120 or 144 Hz screen alike (and on a
// 30 Hz one, two a refresh); at rest nothing is asked for (no animation frame, no timer) until
// input comes; a hidden page stands still and shows its frame again when it comes back; frames
// that change nothing copy nothing to the canvas.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {difference, openGame, PERIOD_MS, press, programMade, reference, runTo, settle, shot, withSiteAndBrowser} from './harness.mjs';

let browser, site;
withSiteAndBrowser((opened) => ({browser, site} = opened));

const SEED = 5;

for (const hertz of [60, 120, 144, 30]) {
  test(`a second of a ${hertz} Hz screen runs 60 frames`, async () => {
    const {context, page} = await openGame(browser, site.url, {seed: SEED});
    await runTo(page, 1);
    const ran = await page.evaluate((refresh) => {
      const first = window.quillmoss._quillmoss_web_frames();
      for (let i = 0; i < refresh; ++i) window.__clock.tick(1000 / refresh);
      return window.quillmoss._quillmoss_web_frames() - first;
    }, hertz);
    assert.equal(ran, 60);
    await context.close();
  });
}

// Counts, in the page, the animation frames and timers asked for and the callbacks run, with the
// browser's own clock.
function countCallbacks() {
  const counts = {asked: 0, ran: 0, outstanding: 0, timers: 0};
  window.__counts = counts;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    counts.asked += 1;
    counts.outstanding += 1;
    return request((time) => {
      counts.outstanding -= 1;
      counts.ran += 1;
      callback(time);
    });
  };
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name].bind(window);
    window[name] = (...args) => {
      counts.timers += 1;
      return original(...args);
    };
  }
}

test(
    'at rest no animation frame and no timer is asked for in two seconds, until a press',
    async () => {
      const {context, page} = await openGame(browser, site.url, {seed: SEED, clock: false});
      await page.addInitScript(countCallbacks);
      await page.reload();
      await programMade(page);
      await press(page, 1, 100, 300);  // continue: the first stage waits for a press
      await page.waitForFunction(
          () => window.__counts.ran > 2 && window.__counts.outstanding === 0, null,
          {timeout: 60000});
      const before = await page.evaluate(
          () => ({...window.__counts, frames: window.quillmoss._quillmoss_web_frames()}));
      await page.waitForTimeout(2000);
      const later = await page.evaluate(
          () => ({...window.__counts, frames: window.quillmoss._quillmoss_web_frames()}));
      assert.deepEqual(later, before);
      // A press wakes it.
      await press(page, 2, 700, 300);
      await page.waitForFunction((ran) => window.__counts.ran > ran, before.ran, {timeout: 60000});
      await context.close();
    });

// Hides the page as a browser does when its tab goes to the background, or shows it again.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    Object.defineProperty(
        document, 'visibilityState',
        {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a hidden page stands still, and shows its frame and goes on when it comes back', async () => {
  const played = reference(`seed ${SEED}
frames 200
shot stood
frames 201
shot next
`);
  const {context, page, problems} = await openGame(browser, site.url, {seed: SEED});
  await runTo(page, 200);
  await setHidden(page, true);
  const hidden = await page.evaluate((period) => {
    // Callbacks still run here (the test's clock runs them); the game must not.
    for (let i = 0; i < 120; ++i) window.__clock.tick(period);
    const canvas = document.getElementById('quillmoss');
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);  // the picture lost
    return {frames: window.quillmoss._quillmoss_web_frames(), pending: window.__clock.pending()};
  }, PERIOD_MS);
  assert.deepEqual(hidden, {frames: 200, pending: 0});
  await setHidden(page, false);
  const back = await shot(page);
  assert.equal(difference(back.rgb, played.shots.stood), null);
  await runTo(page, 201);
  const next = await shot(page);
  assert.equal(difference(next.rgb, played.shots.next), null);
  assert.deepEqual(problems, []);
  await context.close();
});

test(
    'only the changed regions go to the canvas; a frame like the one before copies nothing',
    async () => {
      // Counted from before the first frame, which shows as soon as the game starts.
      const count = () => {
        window.__copied = {calls: 0, pixels: 0};
        const put = CanvasRenderingContext2D.prototype.putImageData;
        // What reaches the page's canvas (the program also keeps the frame on one of its own).
        CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
          if (this.canvas.id === 'quillmoss') {
            window.__copied.calls += 1;
            window.__copied.pixels +=
                rest.length > 2 ? rest[4] * rest[5] : image.width * image.height;
          }
          return put.call(this, image, ...rest);
        };
      };
      const {context, page} = await openGame(browser, site.url, {seed: SEED, init: count});
      const copied = () => page.evaluate(() => ({...window.__copied}));
      const ran = () => page.evaluate(() => window.quillmoss._quillmoss_web_frames());
      await runTo(page, 1);
      const first = await copied();
      assert.equal(first.pixels, 800 * 600, 'the first frame is copied whole');
      // The title's mosaic bars move on a still picture: each frame copies a sliver of it.
      await runTo(page, 100);
      const title = await copied();
      assert.ok(
          (title.pixels - first.pixels) / 99 < 800 * 600 / 100,
          `the title copies ${(title.pixels - first.pixels) / 99} pixels a frame`);
      // The first stage waits for a press.
      await press(page, 1, 100, 300);
      await settle(page);
      // At rest, a right press is taken by a frame that shows what was shown: nothing is copied.
      await settle(page);
      const still = await copied();
      const stillFrames = await ran();
      await press(page, 2, 700, 500);
      assert.ok(await settle(page) > stillFrames, 'the press ran a frame');
      assert.deepEqual(await copied(), still);
      await context.close();
    });
