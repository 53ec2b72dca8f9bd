// The site's frames are the Linux build's, pixel for pixel, for the same random draws: the title
// with its mosaic dark and lit, the erase-save question (complemented colours, Japanese text),
// and the first stage solved by clicks, its board held at rest; the program's files fetched
// compressed and inflated by the page, as the site's page does.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {openGame, reference, replay, withSiteAndBrowser} from './harness.mjs';

let browser, site;
withSiteAndBrowser((opened) => ({browser, site} = opened));

const SEED = 7;

test('the title equals the Linux frame for the same random draws', async () => {
  const played = reference(`seed ${SEED}
frames 1
shot first
frames 250
shot lit
press 1 600 300
frames 251
shot question
`);
  const {context, page, problems} = await openGame(browser, site.url, {seed: SEED});
  assert.deepEqual(await replay(page, played), []);
  assert.deepEqual(problems, []);
  // The program's code and data came compressed, and the page inflated them.
  const fetched = await page.evaluate(
      () =>
          performance.getEntriesByType('resource').map((entry) => entry.name.replace(/.*\//, '')));
  assert.deepEqual(
      fetched.filter((name) => name.startsWith('quillmoss.')).sort(),
      ['quillmoss.data.gzip', 'quillmoss.js', 'quillmoss.wasm.gzip']);
  await context.close();
});

test(
    'the first stage solved by clicks: the board at rest and the clear equal the Linux frames',
    async () => {
      const played = reference(`seed ${SEED}
frames 3
press 1 100 300
rest
shot board
press-scrambled 0
rest
shot cleared
`);
      const {context, page, problems} = await openGame(browser, site.url, {seed: SEED});
      assert.deepEqual(await replay(page, played), []);
      assert.equal(
          await page.evaluate(() => window.__clock.pending()), 0, 'at rest, no frame asked for');
      assert.deepEqual(problems, []);
      await context.close();
    });
