// Style cost at rest: main-thread work per frame while the cover bars run, and idle CPU of the
// page (nothing playing, bars running, track playing) against a bare document, with a
// diagnostic run of the bars without the widget's backdrop blur.
// Usage: node bench/bench-style.js BUILD_DIR   (IDLE_SECONDS, default 30; BARS_SECONDS, default 3)
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('@playwright/test');
const { chromiumPath, offlineArgs } = require('../tests/page/env');

const build = path.resolve(process.argv[2] || 'build');
const pageFile = path.join(build, 'dist', 'Launcher-OBT-1.6.2.html');
const idleSeconds = Number(process.env.IDLE_SECONDS) || 30;
const barsSeconds = Number(process.env.BARS_SECONDS) || 3;
if (!fs.existsSync(pageFile)) {
  console.error(`bench-style: no page at ${pageFile} (build first)`);
  process.exit(1);
}

const args = [...offlineArgs, '--autoplay-policy=no-user-gesture-required', '--mute-audio'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

// Processor time of every Chromium process (browser, renderer, GPU, utilities), in seconds.
async function processSeconds(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo;
}

// Processor seconds spent between two samples, in total and by process type.
function cpuBetween(before, after) {
  const byType = {};
  let total = 0;
  for (const p of after) {
    const spent = p.cpuTime - (before.find((q) => q.id === p.id)?.cpuTime || 0);
    byType[p.type] = (byType[p.type] || 0) + spent;
    total += spent;
  }
  return { total, byType };
}

// Opens url in a fresh browser, runs setup, lets it settle, then measures for seconds.
async function session(url, setup, seconds, measure) {
  const browser = await chromium.launch({ executablePath: chromiumPath(), args });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(url);
    await page.evaluate(() => document.fonts.ready);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await setup(page);
    await sleep(1500);
    return await measure({ browser, page, cdp, seconds });
  } finally {
    await browser.close();
  }
}

async function idleCpu({ browser, cdp, seconds }) {
  const browserCdp = await browser.newBrowserCDPSession();
  const m0 = await metrics(cdp);
  const p0 = await processSeconds(browserCdp);
  await sleep(seconds * 1000);
  const m1 = await metrics(cdp);
  const p1 = await processSeconds(browserCdp);
  const spent = cpuBetween(p0, p1);
  return { mainThread: m1.TaskDuration - m0.TaskDuration, allProcesses: spent.total, byType: spent.byType, seconds };
}

// Main-thread style, layout and paint work over the window, from CDP counters and a trace.
async function frameWork({ browser, page, cdp, seconds }) {
  const m0 = await metrics(cdp);
  const trace = path.join(os.tmpdir(), `bench-style-${process.pid}.json`);
  await browser.startTracing(page, { path: trace, categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline.frame', 'cc'] });
  await sleep(seconds * 1000);
  await browser.stopTracing();
  const m1 = await metrics(cdp);
  const events = JSON.parse(fs.readFileSync(trace, 'utf8')).traceEvents;
  fs.rmSync(trace, { force: true });
  const threads = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
  const onMain = (e) => threads.get(`${e.pid}:${e.tid}`) === 'CrRendererMain';
  const count = (name) => events.filter((e) => e.name === name && onMain(e) && e.ph !== 'E').length;
  return {
    recalcStyle: m1.RecalcStyleCount - m0.RecalcStyleCount,
    layout: m1.LayoutCount - m0.LayoutCount,
    paint: count('Paint'),
    updateLayoutTree: count('UpdateLayoutTree'),
    frames: events.filter((e) => e.name === 'DrawFrame' || e.name === 'Graphics.Pipeline.DrawAndSwap').length,
    seconds,
  };
}

const bars = (page) => page.evaluate(() => window.musicState(true));
// Control for the instrument: the same bars animated by height, which the compositor cannot
// take over, so that style, layout and paint per frame show what main-thread animation costs.
async function heightBars(page) {
  await page.addStyleTag({ content: '.active .cover span{animation-name:benchHeight}@keyframes benchHeight{from{height:4px}to{height:24px}}' });
  await bars(page);
}
// Diagnostic: the bars without the music widget's backdrop blur, to show what the blur costs.
async function barsUnblurred(page) {
  await page.addStyleTag({ content: '#radio{backdrop-filter:none}' });
  await bars(page);
}
const still = async () => {};
async function playing(page) {
  await page.evaluate(() => window.toggleRadio());
  const paused = await page.evaluate(() => document.getElementById('track').paused);
  if (paused) throw new Error('the track did not start');
}

(async () => {
  const url = pathToFileURL(pageFile).href;
  const bare = 'data:text/html,<!doctype html><title>bare</title><p>bare';

  const rest = await session(url, still, barsSeconds, frameWork);
  const moving = await session(url, bars, barsSeconds, frameWork);
  const control = await session(url, heightBars, barsSeconds, frameWork);
  const line = (name, w) => console.log(`${name.padEnd(26)} recalc style ${w.recalcStyle}, layout ${w.layout}, `
    + `paint ${w.paint}, update layout tree ${w.updateLayoutTree} on the main thread; ${w.frames} frames drawn in ${w.seconds} s`);
  line('bars still (baseline):', rest);
  line('bars running:', moving);
  line('height bars (control):', control);
  console.log(`bars running, per frame: ${(moving.recalcStyle / Math.max(moving.frames, 1)).toFixed(3)} style recalcs, `
    + `${(moving.layout / Math.max(moving.frames, 1)).toFixed(3)} layouts, ${(moving.paint / Math.max(moving.frames, 1)).toFixed(3)} paints`);

  const cpu = [
    ['bare document (baseline)', await session(bare, still, idleSeconds, idleCpu)],
    ['page, nothing playing', await session(url, still, idleSeconds, idleCpu)],
    ['page, bars running', await session(url, bars, idleSeconds, idleCpu)],
    ['bars, widget unblurred', await session(url, barsUnblurred, idleSeconds, idleCpu)],
  ];
  try {
    cpu.push(['page, track playing', await session(url, playing, idleSeconds, idleCpu)]);
  } catch (e) {
    console.log(`page, track playing: not measured (${e.message})`);
  }
  const base = cpu[0][1];
  for (const [name, c] of cpu) {
    const pct = (s) => `${((100 * s) / c.seconds).toFixed(2)}%`;
    console.log(`${(name + ':').padEnd(26)} main thread ${c.mainThread.toFixed(3)} s (${pct(c.mainThread)}), `
      + `all processes ${c.allProcesses.toFixed(3)} s (${pct(c.allProcesses)}) over ${c.seconds} s; `
      + `x${(c.allProcesses / base.allProcesses).toFixed(2)} of the bare document `
      + `(${['renderer', 'GPU', 'browser'].map((t) => `${t} ${(c.byType[t] || 0).toFixed(2)}`).join(', ')})`);
  }
})().catch((e) => {
  console.error(`bench-style: ${e.stack || e}`);
  process.exit(1);
});
