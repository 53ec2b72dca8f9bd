// The site's files as a static host sends them, for the benchmarks that serve it (bench/web.mjs,
// bench/lighthouse.mjs).
import {readdirSync, readFileSync} from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';

// Hosts compress what is not compressed already, at zlib's usual level, once per file; the files
// the build compressed (.gzip, sent as application/octet-stream) they send as they lie.
const kLevel = 6;
const kStored = new Set(['.png', '.ico', '.gzip']);
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

// The files of `folder` as a host sends them: compressed as above, or as they lie.
export function files(folder, compresses = true, prefix = '') {
  const out = {};
  for (const entry of readdirSync(folder, {withFileTypes: true})) {
    const name = prefix + entry.name;
    if (entry.isDirectory())
      Object.assign(out, files(path.join(folder, entry.name), compresses, name + '/'));
    else {
      const body = readFileSync(path.join(folder, entry.name));
      const ext = path.extname(entry.name);
      const gzip = compresses && !kStored.has(ext);
      out['/' + name] = {
        type: TYPES[ext] || 'application/octet-stream',
        tag: `"${out.count = (out.count || 0) + 1}-${body.length}"`,
        body: gzip ? gzipSync(body, {level: kLevel}) : body,
        gzip
      };
    }
  }
  return out;
}
