// Draws the README's picture of the game in a browser: the built site in headless Chromium, the
// play screen of the first stage in a window a little larger than the game.
//   node tests/web/screenshot.mjs OUTPUT.png   (after the web preset is built)
import * as web from './page_helpers.mjs';

const kWindow = { width: 960, height: 680 };

const output = process.argv[2];
if (!output) {
  console.error('usage: node tests/web/screenshot.mjs OUTPUT.png');
  process.exit(2);
}
const site = await web.serveSite();
const context = await web.launch(web.newProfile(), { viewport: kWindow });
try {
  const page = await web.openGame(context, site.url);
  await web.waitForPicture(page, web.showsTitle, 'the title');
  await web.pressAt(page, ...web.kContinue);
  await web.waitForPicture(page, web.showsPlayScreen, 'the play screen');
  await page.screenshot({ path: output });
  console.log(`drew ${output}`);
} finally {
  await context.close();
  await site.stop();
}
