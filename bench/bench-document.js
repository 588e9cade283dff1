// Benchmark of the page document: its size against a 5.3 MB document of the same asset kinds,
// and first contentful paint and the load event against a bare document with the same title.
// Usage: node bench/bench-document.js [BUILD_DIR]
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('@playwright/test');
const { builtPage, chromiumPath, offlineArgs } = require('../tests/page/env');

const ROUNDS = Number(process.env.BENCH_ROUNDS) || 15;
const REFERENCE = 5.3e6;  // bytes: the document with assets of these kinds and pixel sizes
const TARGET = 3.5e6;

const buildDir = path.resolve(process.argv[2] || 'build');
const docPath = builtPage(buildDir).path;
const doc = fs.readFileSync(docPath);

const median = xs => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const mb = n => (n / 1e6).toFixed(3) + ' MB';

function sizeReport() {
  const text = doc.toString('utf8');
  const parts = {};
  for (const m of text.matchAll(/data:([a-z]+\/[a-z]+);base64,[A-Za-z0-9+/=]*/g)) parts[m[1]] = (parts[m[1]] || 0) + m[0].length;
  const inlined = Object.values(parts).reduce((a, b) => a + b, 0);
  console.log(`document size        ${doc.length} bytes (${mb(doc.length)}), ${(doc.length / REFERENCE * 100).toFixed(1)}% of the ${mb(REFERENCE)} reference, (target <= ${mb(TARGET)}: ${doc.length <= TARGET ? 'meets' : 'MISSES'})`);
  for (const [mime, n] of Object.entries(parts)) console.log(`  data URIs ${mime.padEnd(11)} ${String(n).padStart(9)} bytes`);
  console.log(`  everything else     ${String(doc.length - inlined).padStart(9)} bytes`);
}

// One cold load in a fresh context: the first contentful paint and the load event, in ms from
// the navigation's start.
async function load(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.setOffline(true);
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  const t = await page.evaluate(() => new Promise(done => {
    const nav = performance.getEntriesByType('navigation')[0];
    new PerformanceObserver((list, observer) => {
      const fcp = list.getEntries().find(e => e.name === 'first-contentful-paint');
      if (fcp) { observer.disconnect(); done({ fcp: fcp.startTime, load: nav.loadEventStart }); }
    }).observe({ type: 'paint', buffered: true });
  }));
  await context.close();
  return t;
}

(async () => {
  sizeReport();
  const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-document-'));
  const barePath = path.join(bareDir, 'bare.html');
  fs.writeFileSync(barePath, '<!doctype html><html lang="ru"><meta charset="utf-8"><title>VexmoorRP • ОБТ</title><p>VexmoorRP</p>');
  const urls = { page: pathToFileURL(docPath).href, bare: pathToFileURL(barePath).href };

  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: offlineArgs,
  });
  const runs = { page: [], bare: [] };
  await load(browser, urls.bare);  // warm the browser process itself, not counted
  for (let i = 0; i < ROUNDS; i++)
    for (const kind of i % 2 ? ['bare', 'page'] : ['page', 'bare']) runs[kind].push(await load(browser, urls[kind]));
  await browser.close();
  fs.rmSync(bareDir, { recursive: true, force: true });

  console.log(`load timing, 1280x800 headless Chromium, file URL, median of ${ROUNDS} cold loads each (alternating)`);
  for (const key of ['fcp', 'load']) {
    const p = median(runs.page.map(r => r[key])), b = median(runs.bare.map(r => r[key]));
    const label = key === 'fcp' ? 'first contentful paint' : 'load event';
    console.log(`  ${label.padEnd(22)} page ${p.toFixed(1).padStart(7)} ms   bare ${b.toFixed(1).padStart(7)} ms   ratio ${(p / b).toFixed(2)}x   (+${(p - b).toFixed(1)} ms)`);
  }
})().catch(e => { console.error(e); process.exit(1); });
