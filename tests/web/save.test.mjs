// The save in the browser: kept in the page's storage across reloads and browsers, created,
// repaired or left alone as on the desktop, storage the browser refuses ending the game with a
// sentence, and a second tab kept away from it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

// What the page says, in the game's words.
const kNoStorage =
  'Quillmoss has stopped because this browser does not let the page keep data (site data is ' +
  'blocked for this site, or the window is private), and the game cannot play without its save.';
const kStorageFull =
  'Quillmoss has stopped because the browser gives this site no room to keep its save (its ' +
  'storage is full, or this window allows none); the save it already holds is unchanged.';
const kOtherTab =
  'Quillmoss is open in another tab, so it does not start here; close it there first.';

// Off the board, above the buttons: the play screen's stage-cycling press.
const kStageCycling = [650, 300];

// The save's two bytes as the page keeps them: one character each.
const stage = (size, count) => String.fromCharCode(size, count);

// The stars left on the play screen stand at x 700 from y 100, 60 apart, on black.
function starsShown(pixels) {
  let stars = 0;
  while (stars < 7 && web.pixelAt(pixels, 700, 100 + 60 * stars).slice(0, 3).join() !== '0,0,0') {
    ++stars;
  }
  return stars;
}

async function continueAndCountStars(page) {
  await web.waitForPicture(page, web.showsTitle, 'the title');
  await web.pressAt(page, ...web.kContinue);
  return starsShown(await web.waitForPicture(page, web.showsPlayScreen, 'the play screen'));
}

// Makes the next page of `context` find `value` (null: nothing) as its save, from a page of the
// same origin that is not the game's, once no tab holds the game's lock.
async function storeBeforeStart(context, url, value) {
  const page = await web.pageOfOrigin(context, url);
  await page.evaluate(
    ([key, value]) => {
      if (value === null) window.localStorage.removeItem(key);
      else window.localStorage.setItem(key, value);
    },
    [web.kSaveKey, value],
  );
  await page.close();
}

// Records every use of the game's stored items on this page (window.storageUses) and, for the
// names in `refuse`, makes the browser refuse them as given.
function watchStorage({ refuseRead = false, refuseWrite = false } = {}) {
  const uses = [];
  window.storageUses = uses;
  const prototype = Storage.prototype;
  const original = {
    getItem: prototype.getItem,
    setItem: prototype.setItem,
    removeItem: prototype.removeItem,
  };
  window.keptItem = (key) => original.getItem.call(window.localStorage, key);
  prototype.getItem = function (key) {
    if (String(key).startsWith('quillmoss/')) {
      uses.push(['getItem', key]);
      if (refuseRead) throw new DOMException('The operation is insecure.', 'SecurityError');
    }
    return original.getItem.call(this, key);
  };
  prototype.setItem = function (key, value) {
    if (String(key).startsWith('quillmoss/')) {
      uses.push(['setItem', key]);
      if (refuseWrite) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return original.setItem.call(this, key, value);
  };
  prototype.removeItem = function (key) {
    if (String(key).startsWith('quillmoss/')) uses.push(['removeItem', key]);
    return original.removeItem.call(this, key);
  };
}

let site;
before(async () => {
  site = await web.serveSite();
});
after(async () => {
  await site.stop();
});

describe('the save in the page storage', () => {
  test('a missing save is created holding the first stage', async () => {
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      assert.equal(await web.pageState(page), 'playing');
      assert.equal(await web.storedSave(page), stage(3, 1));
      assert.equal(await continueAndCountStars(page), 1);
    } finally {
      await context.close();
    }
  });

  test('the stage reached survives a reload and a new browser on the same profile', async () => {
    const profile = web.newProfile();
    let context = await web.launch(profile);
    try {
      const page = await web.openGame(context, site.url);
      await web.clearFirstStage(page);
      assert.equal(await web.storedSave(page), stage(3, 2));
      await page.reload();
      await web.waitForState(page, 'playing');
      assert.equal(await web.storedSave(page), stage(3, 2));
      assert.equal(await continueAndCountStars(page), 2);
    } finally {
      await context.close();
    }
    context = await web.launch(profile);
    try {
      const page = await web.openGame(context, site.url);
      assert.equal(await web.pageState(page), 'playing');
      assert.equal(await web.storedSave(page), stage(3, 2));
      assert.equal(await continueAndCountStars(page), 2);
    } finally {
      await context.close();
    }
  });

  // A save that is no stage the game can play (sizes 3 to 5, counts 1 to 7) is repaired as the
  // first stage; one that is, is left exactly as it is, whatever follows its two bytes.
  const kStoredSaves = [
    { stored: '', kept: stage(3, 1), why: 'empty' },
    { stored: '\x03', kept: stage(3, 1), why: 'one byte' },
    { stored: '\x00\x00', kept: stage(3, 1), why: 'zeros' },
    { stored: '\x02\x01', kept: stage(3, 1), why: 'a board too small' },
    { stored: '\x06\x01', kept: stage(3, 1), why: 'a board too large' },
    { stored: '\x03\x00', kept: stage(3, 1), why: 'no scramble' },
    { stored: '\x03\x08', kept: stage(3, 1), why: 'too many scrambles' },
    { stored: '34', kept: stage(3, 1), why: 'digits, not bytes' },
    { stored: '\u4e00\u4e00', kept: stage(3, 1), why: 'characters that are no bytes' },
    { stored: '\x03\u4e00', kept: stage(3, 1), why: 'one byte, then no byte' },
    { stored: stage(4, 2), kept: stage(4, 2), why: 'a stage of play' },
    { stored: stage(5, 7), kept: stage(5, 7), why: 'the last stage' },
    { stored: stage(3, 7), kept: stage(3, 7), why: 'a stage only stage cycling reaches' },
    { stored: stage(4, 2) + '\x09', kept: stage(4, 2) + '\x09', why: 'a stage, then more' },
  ];
  test('a damaged stored save is repaired, a playable one kept as it is', async () => {
    const context = await web.launch();
    try {
      for (const { stored, kept, why } of kStoredSaves) {
        await storeBeforeStart(context, site.url, stored);
        const page = await web.openGame(context, site.url);
        assert.equal(await web.pageState(page), 'playing', why);
        assert.equal(await web.storedSave(page), kept, why);
        await page.close();
      }
    } finally {
      await context.close();
    }
  });

  // From the last stage a stage-cycling press goes round to (3, 1); clearing it reaches (3, 2),
  // which comes before the saved (5, 7), so the save keeps (5, 7).
  test('progress never goes backwards', async () => {
    const context = await web.launch();
    try {
      await storeBeforeStart(context, site.url, stage(5, 7));
      const page = await web.openGame(context, site.url);
      assert.equal(await continueAndCountStars(page), 7);
      await web.pressAt(page, ...kStageCycling);
      await web.waitForPicture(page, (pixels) => starsShown(pixels) === 1, 'the stage (3, 1)');
      const board = await web.gamePixels(page);
      await web.pressAt(page, ...web.tileCentre(...web.scrambledTile(board)));
      await web.waitForPicture(page, (pixels) => !web.showsPlayScreen(pixels), 'the clear screen');
      await web.pressAt(page, 400, 300);
      await web.waitForPicture(page, (pixels) => starsShown(pixels) === 2, 'the stage (3, 2)');
      assert.equal(await web.storedSave(page), stage(5, 7));
    } finally {
      await context.close();
    }
  });

  test('a save the page cannot read is never replaced', async () => {
    const context = await web.launch();
    try {
      await storeBeforeStart(context, site.url, stage(4, 2));
      const page = await context.newPage();
      await page.addInitScript(watchStorage, { refuseRead: true });
      await web.openGame(context, site.url, { page });
      assert.deepEqual(await web.pageMessage(page), {
        state: 'refused',
        text: kNoStorage,
        button: 'Try again',
      });
      const uses = await page.evaluate(() => window.storageUses);
      assert.deepEqual(
        uses.filter(([use]) => use !== 'getItem'),
        [],
        'nothing but reads',
      );
      assert.equal(await page.evaluate((key) => window.keptItem(key), web.kSaveKey), stage(4, 2));
    } finally {
      await context.close();
    }
  });
});

describe('storage the browser refuses', () => {
  // After the page has said why, neither a press nor a key (one that walks the keyboard's
  // cursor) plays: the canvas stays as it was.
  async function assertNoPlay(page) {
    const before = await web.gamePixels(page);
    await web.pressAt(page, ...web.kContinue);
    await web.pressAt(page, ...web.kNewStory);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await web.nextFrames(page);
    const later = await web.gamePixels(page);
    assert.ok(Buffer.from(later.data).equals(Buffer.from(before.data)), 'the canvas changed');
  }

  test('site data blocked in the browser: the page says why and nothing plays', async () => {
    const context = await web.launch(web.profileBlockingSiteData());
    try {
      const page = await web.openGame(context, site.url);
      assert.deepEqual(await web.pageMessage(page), {
        state: 'refused',
        text: kNoStorage,
        button: 'Try again',
      });
      await assertNoPlay(page);
      const pixels = await web.gamePixels(page);
      assert.ok(!web.showsTitle(pixels) && !web.showsPlayScreen(pixels), 'the game was shown');
    } finally {
      await context.close();
    }
  });

  test('storage full: a missing save cannot be made, the page says why, nothing is lost', async () => {
    const context = await web.launch();
    try {
      await storeBeforeStart(context, site.url, null);
      // Fills the origin's storage so that not one more character fits.
      const setup = await web.pageOfOrigin(context, site.url);
      const filler = await setup.evaluate(() => {
        let items = 0;
        for (let size = 1 << 20; size >= 1; size >>= 2) {
          for (;;) {
            try {
              window.localStorage.setItem('filler' + items, 'x'.repeat(size));
              ++items;
            } catch {
              break;
            }
          }
        }
        return items;
      });
      // A page's writes reach the browser's own store a little later (the page that made them
      // stays open until they have): the storage is full once a page opened afterwards holds
      // every item and cannot take the save's two bytes.
      const deadline = Date.now() + 30000;
      for (let full = false; !full;) {
        assert.ok(Date.now() < deadline, 'the storage never came to be full');
        const check = await web.pageOfOrigin(context, site.url);
        full = await check.evaluate(
          ([key, items]) => {
            if (Object.keys(window.localStorage).length !== items) return false;
            try {
              window.localStorage.setItem(key, '\x03\x01');
              window.localStorage.removeItem(key);
              return false;
            } catch (error) {
              return error.name === 'QuotaExceededError';
            }
          },
          [web.kSaveKey, filler],
        );
        await check.close();
      }
      await setup.close();

      const page = await web.openGame(context, site.url);
      assert.deepEqual(await web.pageMessage(page), {
        state: 'refused',
        text: kStorageFull,
        button: 'Try again',
      });
      await assertNoPlay(page);
      assert.equal(await web.storedSave(page), null);
      assert.equal(
        await page.evaluate(() => Object.keys(window.localStorage).length),
        filler,
        'an item was lost',
      );
    } finally {
      await context.close();
    }
  });

  test('a window that reads but cannot write (a private window): the save stays', async () => {
    const context = await web.launch();
    try {
      await storeBeforeStart(context, site.url, stage(4, 2));
      const page = await context.newPage();
      await page.addInitScript(watchStorage, { refuseWrite: true });
      await web.openGame(context, site.url, { page });
      assert.equal(await web.pageState(page), 'playing');
      await web.waitForPicture(page, web.showsTitle, 'the title');
      // The game takes one press a frame, in order: new story, then yes to erasing the save.
      await web.pressAt(page, ...web.kNewStory);
      await web.pressAt(page, ...web.kYes);
      // The game says on its canvas that the save cannot be written and ends at a press; the
      // page then says why.
      await web.waitForPicture(
        page,
        (pixels) => !web.showsTitle(pixels) && !web.showsPlayScreen(pixels),
        'the game saying the save cannot be written',
      );
      assert.equal(await web.pageState(page), 'playing');
      await web.pressAt(page, 400, 300);
      await web.waitForState(page, 'refused');
      assert.deepEqual(await web.pageMessage(page), {
        state: 'refused',
        text: kStorageFull,
        button: 'Try again',
      });
      await assertNoPlay(page);
      assert.equal(await web.storedSave(page), stage(4, 2));
    } finally {
      await context.close();
    }
  });
});

describe('a second tab', () => {
  test('is refused on the page and never touches the save; the first plays on', async () => {
    const context = await web.launch();
    try {
      const first = await web.openGame(context, site.url);
      assert.equal(await web.pageState(first), 'playing');
      const second = await context.newPage();
      await second.addInitScript(watchStorage);
      await web.openGame(context, site.url, { page: second });
      assert.deepEqual(await web.pageMessage(second), {
        state: 'other-tab',
        text: kOtherTab,
        button: 'Try again',
      });
      assert.deepEqual(await second.evaluate(() => window.storageUses), []);
      const pixels = await web.gamePixels(second);
      assert.ok(!web.showsTitle(pixels), 'the second tab shows the game');

      await web.waitForPicture(first, web.showsTitle, 'the title in the first tab');
      await web.pressAt(first, ...web.kContinue);
      await web.waitForPicture(first, web.showsPlayScreen, 'the play screen in the first tab');

      // Once the first tab is closed, the second starts when asked again.
      await first.close();
      await second.click('#message-button');
      await second.waitForLoadState();
      await web.waitForState(second, 'playing');
      await web.waitForPicture(second, web.showsTitle, 'the title in the second tab');
    } finally {
      await context.close();
    }
  });

  // As a desktop that cannot lock its folder: the game runs without the lock, and says so once.
  test('where the browser has no Web Locks, the game plays without the lock', async () => {
    const context = await web.launch();
    try {
      const page = await context.newPage();
      await page.addInitScript(() => {
        Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
      });
      const said = [];
      page.on('console', (message) => said.push(message.text()));
      await web.openGame(context, site.url, { page });
      assert.equal(await web.pageState(page), 'playing');
      assert.equal(await continueAndCountStars(page), 1);
      assert.equal(said.filter((text) => text.includes('running without the lock')).length, 1, said.join('\n'));
    } finally {
      await context.close();
    }
  });
});
