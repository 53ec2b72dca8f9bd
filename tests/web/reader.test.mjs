// The game for a player who cannot see it or plays from the keyboard: the screen told in words
// where a screen reader finds it (the accessibility tree), changed only where and when the screen
// changes, and the keyboard free to leave the game for the page and to come back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

const kTitle = 'Quillmoss, the title screen: continue the story, or start a new story.';
const kCleared = 'Cleared! Press to go on to the next stage.';

let site;
before(async () => {
  site = await web.serveSite();
});
after(async () => {
  await site.stop();
});

// Counts, from now on, the times the words change on the page (one batch of changes each) and
// the paragraphs whose text changed in each.
function watchWords(page) {
  return page.evaluate(() => {
    window.__words = [];
    new MutationObserver((records) => {
      const changed = new Set();
      for (const record of records) {
        const line = record.target.nodeType === Node.TEXT_NODE ? record.target.parentNode : record.target;
        changed.add([...line.parentNode.children].indexOf(line));
      }
      window.__words.push([...changed].sort());
    }).observe(document.getElementById('quillmoss-screen'), {
      subtree: true,
      childList: true,
      characterData: true,
    });
  });
}
const wordsChanged = (page) => page.evaluate(() => window.__words);

describe('the screen in words', () => {
  test('is in the accessibility tree, live, and follows the title, the board, a press and the clear', async () => {
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.waitForPicture(page, web.showsTitle, 'the title');
      const title = await web.waitForWords(page, (lines) => lines[0] === kTitle, 'the title');
      assert.equal(title.properties.live, 'polite');
      assert.deepEqual(title.lines, [kTitle]);
      // Off the screen, yet read: a box of one pixel.
      const box = await page.locator('#quillmoss-screen').boundingBox();
      assert.ok(box && box.width <= 1 && box.height <= 1, `the words show: ${JSON.stringify(box)}`);

      await page.keyboard.press('Tab');  // shows the cursor, on continue
      await web.waitForWords(
        page,
        (lines) => lines.join('|') === `${kTitle}|The cursor is on continue.`,
        'the cursor on continue',
      );

      await web.pressAt(page, ...web.kContinue);
      const board = await web.waitForPicture(page, web.showsPlayScreen, 'the play screen');
      const [column, row] = web.scrambledTile(board);
      const puzzle = await web.waitForWords(
        page,
        (lines) => lines[0] === 'A stage of 3 by 3 tiles; 1 of 1 stars left.',
        'the first stage',
      );
      // A press of the mouse hides the cursor: no line for it.
      assert.deepEqual(puzzle.lines, [
        'A stage of 3 by 3 tiles; 1 of 1 stars left.',
        ...web.rowsTurnedAround(column, row),
      ]);

      // The cursor moved: only its line changes.
      await watchWords(page);
      // Shows it on the centre tile, which the block around any tile of a 3×3 board turns.
      await page.keyboard.press('ArrowUp');
      await web.waitForWords(
        page,
        (lines) => lines.includes('The cursor is on row 2, column 2: back.'),
        'the cursor on the centre tile',
      );
      assert.deepEqual(await wordsChanged(page), [[2]]);

      await page.evaluate(() => (window.__words = []));
      await web.pressAt(page, ...web.tileCentre(column, row));
      await web.waitForPicture(page, (pixels) => !web.showsPlayScreen(pixels), 'the clear screen');
      const cleared = await web.waitForWords(page, (lines) => lines[0] === kCleared, 'the clear');
      assert.deepEqual(cleared.lines, [kCleared]);
      await new Promise((resolve) => setTimeout(resolve, 500));  // at rest
      // Twice from the press to the clear, whatever the flip's sixty frames between: the press's
      // frame (the stars, the press, the rows; the cursor's line gone with the mouse's press) and
      // the judgement's.
      const changes = await wordsChanged(page);
      assert.equal(changes.length, 2, JSON.stringify(changes));
    } finally {
      await context.close();
    }
  });

  test('tells the press itself: the block around the tile, and the stars left', async () => {
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.waitForPicture(page, web.showsTitle, 'the title');
      await web.pressAt(page, ...web.kContinue);
      const board = await web.waitForPicture(page, web.showsPlayScreen, 'the play screen');
      const [column, row] = web.scrambledTile(board);
      // A press beside the scrambled tile: the block around it turns, the puzzle is not solved.
      const other = [column === 0 ? 1 : column - 1, row];
      await web.pressAt(page, ...web.tileCentre(...other));
      const pressed = await web.waitForWords(
        page,
        (lines) => lines[0] === 'A stage of 3 by 3 tiles; 0 of 1 stars left.',
        'the press',
      );
      assert.equal(
        pressed.lines[1],
        `The block around row ${other[1] + 1}, column ${other[0] + 1} turned; 0 stars left.`,
      );
      // The faces after both turns: a tile turned twice is on its front again.
      const faces = [];
      for (let r = 0; r < 3; ++r) {
        const line = [];
        for (let c = 0; c < 3; ++c) {
          const turns =
            (Math.abs(c - column) <= 1 && Math.abs(r - row) <= 1 ? 1 : 0) +
            (Math.abs(c - other[0]) <= 1 && Math.abs(r - other[1]) <= 1 ? 1 : 0);
          line.push(turns % 2 ? 'back' : 'front');
        }
        faces.push(`Row ${r + 1}: ${line.join(', ')}.`);
      }
      assert.deepEqual(pressed.lines.slice(2), faces);
      const failed = await web.waitForWords(page, (lines) => lines[0].startsWith('Failed'), 'failed');
      assert.deepEqual(failed.lines, [
        'Failed: no stars are left. Retry the stage with a new puzzle, or go back to the title.',
      ]);
    } finally {
      await context.close();
    }
  });
});

describe('the keyboard', () => {
  // Waits until the node with the focus is `role` named `name`, as the accessibility tree says.
  async function focusIs(page, role, name) {
    const deadline = Date.now() + 10000;
    let focused = null;
    while (Date.now() < deadline) {
      ({ focused } = await web.accessible(page, 'body'));
      if (focused && focused.role === role && focused.name === name) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.fail(`the focus is on ${JSON.stringify(focused)}, not the ${role} ${name}`);
  }

  test('leaves the game by Tab past its last place, reaches the page, and comes back', async () => {
    const context = await web.launch();
    try {
      const page = await web.openGame(context, site.url);
      await web.waitForPicture(page, web.showsTitle, 'the title');
      const cursorOn = (place) => (lines) => lines.join('|') === `${kTitle}|The cursor is on ${place}.`;
      await page.keyboard.press('Tab');
      await web.waitForWords(page, cursorOn('continue'), 'the cursor on continue');
      await page.keyboard.press('Tab');
      await web.waitForWords(page, cursorOn('new story'), 'the cursor on new story');
      // Past the last place: the page's own controls, and the cursor is hidden.
      await page.keyboard.press('Tab');
      await focusIs(page, 'button', 'How to play');
      await web.waitForWords(page, (lines) => lines.join('|') === kTitle, 'no cursor');
      await page.keyboard.press('Tab');
      await focusIs(page, 'link', 'source');
      // Back the other way, onto the game, whose next Shift+Tab shows its last place.
      await page.keyboard.press('Shift+Tab');
      await focusIs(page, 'button', 'How to play');
      await page.keyboard.press('Shift+Tab');
      await focusIs(page, 'Canvas', 'Quillmoss');
      await page.keyboard.press('Shift+Tab');
      await web.waitForWords(page, cursorOn('new story'), 'the cursor back on new story');
      await page.keyboard.press('Shift+Tab');
      await web.waitForWords(page, cursorOn('continue'), 'the cursor on continue');
      // Before the first place: off the game, to the browser's own (nothing of the page's is
      // before the game), and the keys are no longer the game's.
      await page.keyboard.press('Shift+Tab');
      await web.waitForWords(page, (lines) => lines.join('|') === kTitle, 'no cursor');
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'quillmoss');
      await page.keyboard.press('ArrowRight');
      await web.nextFrames(page);
      assert.deepEqual((await web.accessible(page, '#quillmoss-screen')).node.lines, [kTitle]);
      // The canvas and the page say how the keyboard leaves the game.
      const canvas = await page.evaluate(() => {
        const element = document.getElementById('quillmoss');
        return document.getElementById(element.getAttribute('aria-describedby')).textContent;
      });
      assert.match(canvas, /Tab past the last place leaves the game/);
      assert.equal(await web.pageState(page), 'playing');
    } finally {
      await context.close();
    }
  });
});
