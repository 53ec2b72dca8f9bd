// Scale and fit: at a device pixel ratio of 2 the canvas's backing store is 1600x1200 with every
// game pixel a sharp 2x2 block and every press on the game pixel under it; a window made larger,
// or a screen of another pixel ratio, takes the game to the new whole factor with the same frame;
// on a phone held either way the page fits the game to the screen, its shape kept, with no scroll
// bars, the backing store whole blocks of game pixels that the browser enlarges sharp, and it
// plays.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {difference, HEIGHT, launch, need, openGame, press, reference, replay, runTo, serve, shot, WIDTH} from './harness.mjs';

let browser, testSite, site;
before(async () => {
  testSite = await serve(need('QUILLMOSS_TEST_SITE'));
  site = await serve(need('QUILLMOSS_SITE'));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await testSite?.close();
  await site?.close();
});

const SEED = 3;

test(
    'at a device pixel ratio of 2 every game pixel is a 2x2 block and presses are exact',
    async () => {
      // The first stage's tiles are 180 pixels from x = 30: 209 is the last column of the first
      // tile, 210 the first of the second. A press on either must turn the tiles around its own.
      const played = reference(`seed ${SEED}
frames 250
shot title
press 1 100 300
rest
shot board
press 1 209 209
rest
shot last-pixel-of-first-tile
`);
      const {context, page, problems} = await openGame(
          browser, testSite.url,
          {seed: SEED, deviceScaleFactor: 2, viewport: {width: 1000, height: 700}});
      const size = await page.evaluate(() => {
        const canvas = document.getElementById('quillmoss');
        const box = canvas.getBoundingClientRect();
        return [canvas.width, canvas.height, box.width, box.height];
      });
      assert.deepEqual(size, [1600, 1200, 800, 600]);
      assert.deepEqual(await replay(page, played), []);
      assert.deepEqual(problems, []);
      await context.close();

      const next = reference(`seed ${SEED}
frames 2
press 1 100 300
rest
press 1 210 210
rest
shot first-pixel-of-second-tile
`);
      const again = await openGame(
          browser, testSite.url,
          {seed: SEED, deviceScaleFactor: 2, viewport: {width: 1000, height: 700}});
      assert.deepEqual(await replay(again.page, next), []);
      await again.context.close();
    });

test(
    'in a window twice the game\'s size each game pixel is 2x2 and a press anywhere on one is on it',
    async () => {
      // Each press at the middle of a game pixel is on the second of its two CSS pixels across (the
      // browser gives presses whole CSS pixels): still that game pixel's, not the next one's.
      const played = reference(`seed ${SEED}
frames 2
press 1 100 300
rest
shot board
press 1 209 209
rest
shot last-pixel-of-first-tile
`);
      const {context, page, problems} = await openGame(
          browser, testSite.url, {seed: SEED, viewport: {width: 1700, height: 1300}});
      const size = await page.evaluate(() => {
        const canvas = document.getElementById('quillmoss');
        return [canvas.width, canvas.height];
      });
      assert.deepEqual(size, [1600, 1200]);
      assert.deepEqual(await replay(page, played), []);
      assert.deepEqual(problems, []);
      await context.close();
    });

// Where the canvas lies on the page, and whether the page scrolls.
async function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('quillmoss');
    const box = canvas.getBoundingClientRect();
    const line = document.getElementById('quillmoss-line').getBoundingClientRect();
    const root = document.documentElement;
    return {
      left: box.left,
      right: box.right,
      top: box.top,
      bottom: box.bottom,
      width: box.width,
      height: box.height,
      backing: [canvas.width, canvas.height],
      rendering: getComputedStyle(canvas).imageRendering,
      lineBottom: line.bottom,
      viewport: [innerWidth, innerHeight],
      scrolls: root.scrollWidth > innerWidth || root.scrollHeight > innerHeight,
    };
  });
}

test('a window made larger, then a screen of twice the pixels, refit the frame shown', async () => {
  const played = reference(`seed ${SEED}
frames 250
shot title
press 1 600 300
frames 251
shot question
`);
  const {context, page, problems} = await openGame(browser, testSite.url, {seed: SEED});
  await runTo(page, 250);
  const backing = () => page.evaluate(() => {
    const canvas = document.getElementById('quillmoss');
    return [canvas.width, canvas.height];
  });
  assert.deepEqual(await backing(), [800, 600]);
  await page.setViewportSize({width: 1700, height: 1300});
  await page.waitForFunction(
      () => document.getElementById('quillmoss').width === 1600, null, {polling: 50});
  const larger = await shot(page);
  assert.equal(larger.blocks, null);
  assert.equal(difference(larger.rgb, played.shots.title), null);
  // The same window on a screen of twice the pixels: CSS pixels stay, device pixels double.
  const session = await context.newCDPSession(page);
  await session.send(
      'Emulation.setDeviceMetricsOverride',
      {width: 1700, height: 1300, deviceScaleFactor: 2, mobile: false});
  // The next frame that changes sees the new ratio: the question opening.
  await press(page, 1, 600, 300);
  await runTo(page, 251);
  await page.waitForFunction(
      () => document.getElementById('quillmoss').width === 3200, null, {polling: 50});
  const sharper = await shot(page);
  assert.equal(sharper.scale, 4);
  assert.equal(sharper.blocks, null);
  assert.equal(difference(sharper.rgb, played.shots.question), null);
  assert.deepEqual(problems, []);
  await context.close();
});

// The backing store: each game pixel a block of as many whole pixels as the device shows of it.
// Upright, the game is 390 CSS pixels wide, 1170 of the device's for 800 game pixels; on its
// side, 362 high (390 less the line's 28), 1086 for 600: one and some each way, so one.
for (const [name, width, height, backing] of
         [['upright', 390, 844, [800, 600]], ['on its side', 844, 390, [800, 600]]]) {
  test(
      `a phone held ${name} (${width}x${height}) fits the whole game, its shape kept`, async () => {
        const {context, page} = await openGame(browser, site.url, {
          viewport: {width, height},
          deviceScaleFactor: 3,
          hasTouch: true,
          isMobile: true,
          clock: false,
          start: false,
        });
        await page.waitForFunction(
            () => document.body.dataset.state === 'playing', null, {timeout: 60000});
        const box = await layout(page);
        assert.equal(box.scrolls, false, 'the page scrolls');
        assert.ok(
            box.left >= 0 && box.right <= width + 0.5,
            `the canvas spans ${box.left}..${box.right}`);
        assert.ok(
            box.top >= 0 && box.lineBottom <= height + 0.5,
            'the canvas and its line fit the height');
        assert.ok(Math.abs(box.left - (width - box.right)) <= 1, 'the canvas is centred');
        assert.ok(Math.abs(box.width / box.height - WIDTH / HEIGHT) < 0.01, 'the shape is kept');
        // As large as the room the page leaves (the window less the line below) allows.
        const room = Math.min(width, (height - (box.lineBottom - box.bottom)) * WIDTH / HEIGHT);
        assert.ok(
            Math.abs(box.width - room) <= 1, `the canvas is ${box.width} wide, the room ${room}`);
        assert.deepEqual(box.backing, backing);
        assert.equal(box.rendering, 'pixelated', 'the browser would smooth the enlarged blocks');
        await context.close();
      });
}

test('on a phone (390x844) the game plays by taps where its tiles are shown', async () => {
  const played = reference(`seed ${SEED}
frames 2
press 1 100 300
rest
shot board
press-scrambled 0
rest
shot cleared
`);
  const {context, page, problems} = await openGame(browser, testSite.url, {
    seed: SEED,
    viewport: {width: 390, height: 844},
    deviceScaleFactor: 3,
    hasTouch: true,
    isMobile: true,
  });
  const box = await layout(page);
  assert.ok(box.width <= 390 && box.width < WIDTH, `the canvas is ${box.width} wide`);
  // Scaled down, the canvas cannot show whole blocks: the frame the program drew is held
  // against the Linux one, at the game's own size.
  assert.deepEqual(await replay(page, played, {how: 'touch', own: true}), []);
  assert.deepEqual(problems, []);
  await context.close();
});
