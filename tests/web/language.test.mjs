// The site in the browser's language: Chromium started in English and in Japanese, the page's lang
// attribute and its lines (the line below the game, How to play, what it says when the game
// ends), and the game on the canvas: the erase question with its answers and the save failure's
// message as the Linux build draws them in that language, and the screen in words.
//
// Headless Chromium takes the languages it hands a page (navigator.languages) from --accept-lang;
// --lang alone sets its own interface's.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromiumArgs, need } from './harness.mjs';
import * as web from './page_helpers.mjs';

// The save the game starts from: the fourth stage (4x4 with two scrambles), one byte each.
const kSaved = String.fromCharCode(4, 2);

const kPlayers = [
  {
    flag: 'en',
    lang: 'en',
    catalogue: 'en',
    lines: { 'how-button': 'How to play', 'how-title': 'How to play', 'how-close': 'Close' },
    source: 'source',
    title: 'Quillmoss, the title screen: continue the story, or start a new story.',
    question: 'Erase the save and start a new story from the first stage? Yes or no.',
    refused:
      'Quillmoss has stopped because the browser gives this site no room to keep its save (its ' +
      'storage is full, or this window allows none); the save it already holds is unchanged.',
    button: 'Try again',
  },
  {
    flag: 'ja',
    lang: 'ja',
    catalogue: 'ja',
    lines: { 'how-button': '遊び方', 'how-title': '遊び方', 'how-close': '閉じる' },
    source: 'ソース',
    title: 'Quillmoss のタイトル画面です。続きから遊ぶか、新しい物語を始めます。',
    question: 'セーブを消して、最初のステージから新しい物語を始めますか？ はいか、いいえ。',
    refused:
      'ブラウザーがこのサイトにセーブを保存する場所をくれない（ストレージがいっぱいか、このウィンドウでは' +
      '保存できません）ため、Quillmoss は止まりました。すでにあるセーブはそのままです。',
    button: 'やり直す',
  },
];

let site;
before(async () => {
  site = await web.serveSite();
});
after(async () => {
  await site.stop();
});

// The Linux build's frames in a catalogue's language (tests/windows/reference_frames), as RGB.
function referenceFrames(catalogue) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoss-web-language-'));
  try {
    const run = spawnSync(
      need('QUILLMOSS_REFERENCE_FRAMES'),
      [need('QUILLMOSS_IMAGES'), folder, catalogue],
      { encoding: 'utf8' },
    );
    if (run.status !== 0) throw new Error(`reference_frames failed: ${run.stderr}`);
    return {
      question: fs.readFileSync(path.join(folder, 'question.rgb')),
      saveFailure: fs.readFileSync(path.join(folder, 'save-failure.rgb')),
    };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Whether the canvas's pixels (RGBA) are the frame (RGB), every one.
function sameFrame(pixels, rgb) {
  for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
    if (pixels.data[i] !== rgb[j] || pixels.data[i + 1] !== rgb[j + 1] || pixels.data[i + 2] !== rgb[j + 2]) {
      return false;
    }
  }
  return true;
}

// The page's own copy of the save, and the browser refusing every write to it from then on.
function refuseWritesAfter(saved) {
  const key = 'quillmoss/save.txt';
  window.localStorage.setItem(key, saved);
  const original = Storage.prototype.setItem;
  Storage.prototype.setItem = function (name, value) {
    if (name === key) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return original.call(this, name, value);
  };
}

for (const player of kPlayers) {
  describe(`Chromium in ${player.flag}`, () => {
    test('the page and the game speak it: its lines, the question, the save failure, the words', async () => {
      const frames = referenceFrames(player.catalogue);
      const context = await web.launch(web.newProfile(), {
        args: [...chromiumArgs(), `--lang=${player.flag}`, `--accept-lang=${player.flag}`],
      });
      try {
        const page = await context.newPage();
        await page.addInitScript(refuseWritesAfter, kSaved);
        await web.openGame(context, site.url, { page });
        assert.equal(await web.pageState(page), 'playing');
        assert.deepEqual(await page.evaluate(() => navigator.languages), [player.flag]);
        assert.equal(await page.evaluate(() => document.documentElement.lang), player.lang);
        for (const [id, line] of Object.entries(player.lines)) {
          assert.equal(await page.locator(`#${id}`).textContent(), line, `#${id}`);
        }
        assert.equal(await page.locator('#quillmoss-line a').textContent(), player.source);

        await web.waitForPicture(page, web.showsTitle, 'the title');
        await web.waitForWords(page, (lines) => lines[0] === player.title, 'the title');
        await web.pressAt(page, ...web.kNewStory);
        // The title's bars are black, unseen behind the question, for half of each mosaic cycle.
        await web.waitForPicture(
          page,
          (pixels) => sameFrame(pixels, frames.question),
          `the question as the Linux build draws it in ${player.catalogue}`,
        );
        await web.waitForWords(page, (lines) => lines[0] === player.question, 'the question');
        await web.pressAt(page, ...web.kYes);
        await web.waitForPicture(
          page,
          (pixels) => sameFrame(pixels, frames.saveFailure),
          `the save failure's message as the Linux build draws it in ${player.catalogue}`,
        );
        await web.pressAt(page, 400, 300);
        await web.waitForState(page, 'refused');
        assert.deepEqual(await web.pageMessage(page), {
          state: 'refused',
          text: player.refused,
          button: player.button,
        });
      } finally {
        await context.close();
      }
    });
  });
}

test('every line the page marks has a translation in each catalogue of the site', async () => {
  const context = await web.launch();
  try {
    const page = await context.newPage();
    await page.goto(site.url + 'not-the-game');
    await page.addScriptTag({ url: site.url + 'text.js' });
    const catalogues = await page.evaluate(() => window.quillmossText);
    assert.deepEqual(Object.keys(catalogues).sort(), ['en', 'ja']);
    const html = fs.readFileSync(path.join(web.kSiteDir, 'index.html'), 'utf8');
    const marked = [...html.matchAll(/<[a-z][a-z0-9]*[^>]* data-text[ >][^<]*<\//g)].map((match) =>
      match[0].replace(/^<[^>]*>/, '').replace(/<\/$/, ''),
    );
    assert.ok(marked.length >= 8, `only ${marked.length} lines are marked`);
    for (const line of marked) assert.ok(catalogues.ja[line], `no Japanese for "${line}"`);
  } finally {
    await context.close();
  }
});

// A browser that runs no script shows the page's one line for it in every language the site
// speaks, each marked with its language, since no script is there to choose.
test('without scripts the page says it needs them in each language of the site', async () => {
  const context = await web.launch(web.newProfile(), { javaScriptEnabled: false });
  try {
    const page = await context.newPage();
    await page.goto(site.url);
    const lines = page.locator('noscript p, p.noscript');
    const said = [];
    for (let i = 0; i < (await lines.count()); ++i) {
      const line = lines.nth(i);
      assert.ok(await line.isVisible(), `line ${i} is not seen`);
      said.push({
        lang: await line.evaluate((element) => element.closest('[lang]').getAttribute('lang')),
        text: await line.textContent(),
      });
    }
    assert.deepEqual(said, [
      { lang: 'en', text: 'Quillmoss needs JavaScript to play in the browser.' },
      { lang: 'ja', text: 'Quillmoss をブラウザーで遊ぶには JavaScript が必要です。' },
    ]);
  } finally {
    await context.close();
  }
});
