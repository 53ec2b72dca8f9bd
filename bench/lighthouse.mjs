// Lighthouse's scores of the site, as a static host serves it: RUNS runs of the mobile
// configuration (its simulated slow 4G and four-times slower CPU) and of the desktop one, each in
// a fresh headless Chromium, by turns. Prints each run's scores and metrics, then min / median /
// max of each.
//
//   node bench/lighthouse.mjs SITE_DIR [RUNS]
//
// Lighthouse is not one of the project's packages: give its command line in LIGHTHOUSE (the
// cli/index.js of `npm install --prefix /tmp/lighthouse lighthouse@12`), or have `lighthouse`
// on the PATH. QUILLMOSS_LIGHTHOUSE_KEEP=FOLDER keeps every run's report there.
import {execFileSync, spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import {chromiumArgs, chromiumPath} from '../tests/web/harness.mjs';
import {files} from './static_host.mjs';

const [site, runsText] = process.argv.slice(2);
if (!site) {
  console.error('usage: node bench/lighthouse.mjs SITE_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsText || 5);

function lighthouseCommand() {
  if (process.env.LIGHTHOUSE) return [process.execPath, process.env.LIGHTHOUSE];
  try {
    return [execFileSync('sh', ['-c', 'command -v lighthouse'], {encoding: 'utf8'}).trim()];
  } catch {
    console.error(
        'lighthouse.mjs: no Lighthouse; npm install --prefix /tmp/lighthouse ' +
        'lighthouse@12, then LIGHTHOUSE=/tmp/lighthouse/node_modules/lighthouse/cli/index.js');
    process.exit(1);
  }
}
const command = lighthouseCommand();

// As bench/web.mjs serves (bench/static_host.mjs).
const served = files(site);
const server = http.createServer((request, response) => {
  let name = new URL(request.url, 'http://localhost').pathname;
  if (name.endsWith('/')) name += 'index.html';
  const file = served[name];
  if (!file) {
    response.writeHead(404).end();
    return;
  }
  const headers = {
    'Content-Type': file.type,
    'Content-Length': file.body.length,
    'Cache-Control': 'max-age=600',
  };
  if (file.gzip) headers['Content-Encoding'] = 'gzip';
  response.writeHead(200, headers).end(file.body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

const kCategories = ['performance', 'accessibility', 'best-practices', 'seo'];
const kMetrics = [
  ['first-contentful-paint', 'FCP ms'],
  ['largest-contentful-paint', 'LCP ms'],
  ['total-blocking-time', 'TBT ms'],
  ['cumulative-layout-shift', 'CLS'],
  ['speed-index', 'SI ms'],
];
const keep = process.env.QUILLMOSS_LIGHTHOUSE_KEEP;
if (keep) mkdirSync(keep, {recursive: true});

// One run: Lighthouse in a Chromium of its own; the scores, the metrics and what the largest
// paint was.
async function run(preset, index) {
  const work = mkdtempSync(path.join(os.tmpdir(), 'quillmoss-lighthouse-'));
  const report = path.join(work, 'report.json');
  const flags = chromiumArgs().filter((flag) => flag !== '--headless');
  const args = [
    ...command.slice(1),
    address,
    '--quiet',
    '--output=json',
    `--output-path=${report}`,
    `--chrome-flags=--headless=new ${flags.join(' ')} --user-data-dir=${
        path.join(work, 'profile')}`,
    `--only-categories=${kCategories.join(',')}`,
  ];
  if (preset === 'desktop') args.push('--preset=desktop');
  // Asynchronous, so that this process's server answers the browser meanwhile.
  const child = spawn(command[0], args, {
    env: {...process.env, CHROME_PATH: chromiumPath()},
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  const status = await new Promise((resolve) => child.on('close', resolve));
  if (status !== 0) throw new Error(`lighthouse failed (${status}): ${errors}`);
  const result = JSON.parse(readFileSync(report, 'utf8'));
  if (keep) writeFileSync(path.join(keep, `${preset}-${index}.json`), JSON.stringify(result));
  rmSync(work, {recursive: true, force: true});
  const figures = {};
  for (const category of kCategories) {
    figures[category] = Math.round(result.categories[category].score * 100);
  }
  for (const [audit, name] of kMetrics) figures[name] = result.audits[audit].numericValue;
  const element = result.audits['largest-contentful-paint-element'];
  const item = element?.details?.items?.[0]?.items?.[0]?.node;
  figures.largest = item ? item.selector || item.nodeLabel : '?';
  return figures;
}

function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  const median = n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  const show = (v) => (Number.isInteger(v) ? String(v) : v.toFixed(v < 1 ? 3 : 0));
  return `${show(sorted[0])} / ${show(median)} / ${show(sorted[n - 1])}`;
}

const results = {
  mobile: [],
  desktop: []
};
try {
  for (let index = 1; index <= runs; ++index) {
    for (const preset of ['mobile', 'desktop']) {
      const figures = await run(preset, index);
      results[preset].push(figures);
      console.error(`run ${index}, ${preset}: ${JSON.stringify(figures)}`);
    }
  }
} finally {
  server.close();
}
console.log(`\n${runs} runs each, min / median / max`);
for (const preset of ['mobile', 'desktop']) {
  const rows = results[preset];
  for (const name of [...kCategories, ...kMetrics.map(([, label]) => label)]) {
    console.log(`${preset.padEnd(8)} ${name.padEnd(15)} ${spread(rows.map((row) => row[name]))}`);
  }
  const largest = new Map();
  for (const row of rows) largest.set(row.largest, (largest.get(row.largest) || 0) + 1);
  console.log(`${preset.padEnd(8)} largest paint   ${
          [...largest].map(([k, v]) => `${k} ×${v}`).join(', ')}`);
}
