// The site is small on any static host: the build stores the program's code and data compressed
// beside themselves, and a browser that inflates gzip itself (DecompressionStream) fetches those
// alone, on its first visit and for offline play, whatever the host does with them (sends them as
// they lie, takes .gzip for an encoding of its own, compresses every answer again); a browser
// without it fetches the files as they lie, and plays offline too.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';
import * as web from './page_helpers.mjs';

const kProgramFiles = ['quillmoss.wasm', 'quillmoss.data'];
const kCompressed = kProgramFiles.map((file) => file + '.gzip');

describe('the program compressed', () => {
  test('the build stores the code and the data gzipped, with no name and no time', () => {
    for (const file of kProgramFiles) {
      const plain = fs.readFileSync(path.join(web.kSiteDir, file));
      const packed = fs.readFileSync(path.join(web.kSiteDir, file + '.gzip'));
      assert.ok(zlib.gunzipSync(packed).equals(plain), `${file}.gzip is not ${file} gzipped`);
      assert.ok(packed.length < plain.length / 2, `${file}.gzip is ${packed.length} of ${plain.length} bytes`);
      // gzip's header: the magic bytes, deflate, no flags (no name, no comment), time 0.
      assert.deepEqual([...packed.subarray(0, 8)], [0x1f, 0x8b, 8, 0, 0, 0, 0, 0], `${file}.gzip's header`);
      // Neither is taken for the other by the page: the file as it lies never starts as gzip.
      assert.notDeepEqual([...plain.subarray(0, 2)], [0x1f, 0x8b], `${file} starts as gzip does`);
    }
  });

  // Hosts and browsers: what the host does, what the browser is, and the files it asks for (each
  // sent once, the service worker taking them from the browser's cache) and never asks for.
  const kCases = [
    { what: 'a host that sends the files as they lie', host: {}, asked: kCompressed, never: kProgramFiles },
    {
      what: 'a host that sends .gzip files with Content-Encoding: gzip (the browser inflates them)',
      host: { labelsGzip: true },
      asked: kCompressed,
      never: kProgramFiles,
    },
    {
      what: 'a host that compresses every answer, the .gzip files again',
      host: { compressesAll: true },
      asked: kCompressed,
      never: kProgramFiles,
    },
    {
      what: 'a browser without DecompressionStream',
      host: { workerPrelude: web.kWithoutInflating.worker },
      page: web.kWithoutInflating.page,
      asked: kProgramFiles,
      never: kCompressed,
    },
    {
      what: 'a browser without DecompressionStream, on a host that compresses every answer',
      host: { compressesAll: true, workerPrelude: web.kWithoutInflating.worker },
      page: web.kWithoutInflating.page,
      asked: kProgramFiles,
      never: kCompressed,
    },
  ];
  for (const { what, host, page: inPage, asked, never } of kCases) {
    test(`on ${what}, the first visit fetches each form it needs once and the other never, and plays offline`, async () => {
      // As a static host answers: kept by the browser for ten minutes.
      const site = await web.serveSite(web.kSiteDir, { cacheFor: 600, ...host });
      const context = await web.launch();
      try {
        const page = await context.newPage();
        if (inPage) await page.addInitScript(inPage);
        await web.openGame(context, site.url, { page });
        await web.keptForOffline(page);
        await web.playsFromTheTitle(page);
        for (const file of asked) {
          assert.equal(site.sent.get('/' + file), 1, `${file} was sent ${site.sent.get('/' + file)} times`);
        }
        for (const file of never) assert.equal(site.sent.get('/' + file), undefined, `${file} was sent`);

        await site.stop();
        const failed = [];
        context.on('requestfailed', (request) => failed.push(`${request.url()}: ${request.failure().errorText}`));
        await page.reload();
        await web.playsFromTheTitle(page);
        assert.deepEqual(failed, []);
      } finally {
        await context.close();
        await site.stop().catch(() => {});
      }
    });
  }
});
