// Style cost at rest: main-thread work per frame while the cover bars run, idle CPU of the
// page (nothing playing, bars running, track playing) against a bare document, with a
// diagnostic run of the bars without the widget's backdrop blur, and the playing cost: the page
// with the track playing against the same page with the bars still (reduced motion), in
// alternating sessions of one run, with the compositor's draw time per frame from a trace.
// Usage: node bench/bench-style.js BUILD_DIR   (IDLE_SECONDS, default 30; BARS_SECONDS, default 3;
//        PLAY_SECONDS, default 10, and PLAY_ROUNDS, default 3, for the playing cost;
//        HEADED=1 runs the playing cost in a headed browser, which needs a display)
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('@playwright/test');
const { builtPage, chromiumPath, offlineArgs } = require('../tests/page/env');

const build = path.resolve(process.argv[2] || 'build');
const pageFile = builtPage(build).path;
const idleSeconds = Number(process.env.IDLE_SECONDS) || 30;
const barsSeconds = Number(process.env.BARS_SECONDS) || 3;
const playSeconds = Number(process.env.PLAY_SECONDS) || 10;
const playRounds = Number(process.env.PLAY_ROUNDS) || 3;
const headed = process.env.HEADED === '1';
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
// options: reducedMotion for the page, headless false for a headed browser.
async function session(url, setup, seconds, measure, { reducedMotion = 'no-preference', headless = true } = {}) {
  const browser = await chromium.launch({ executablePath: chromiumPath(), args, headless });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, reducedMotion });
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

// The display compositor's work per drawn frame (in the GPU process, which composites in
// software here): the whole draw, and within it the drawing of the quads.
async function drawWork({ browser, page, seconds }) {
  const trace = path.join(os.tmpdir(), `bench-style-draw-${process.pid}.json`);
  await browser.startTracing(page, { path: trace, categories: ['viz'] });
  await sleep(seconds * 1000);
  await browser.stopTracing();
  const events = JSON.parse(fs.readFileSync(trace, 'utf8')).traceEvents;
  fs.rmSync(trace, { force: true });
  const spans = (name) => events.filter((e) => e.name === name && e.ph === 'X').map((e) => (e.tdur || e.dur) / 1000);
  const frames = spans('DirectRenderer::DrawFrame');
  const sum = (list) => list.reduce((a, b) => a + b, 0);
  const n = Math.max(frames.length, 1);
  return { frames: frames.length, drawFrame: sum(frames) / n, drawQuads: sum(spans('SoftwareRenderer::DoDrawQuad')) / n, seconds };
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
async function playingUnblurred(page) {
  await page.addStyleTag({ content: '#radio{backdrop-filter:none}' });
  await playing(page);
}

// The frame loop's own floor: a bare document holding one bar of the cover's size that runs the
// same keyframes and timing, against the same document with the bar still.
const oneBar = (moving) => 'data:text/html,' + encodeURIComponent('<!doctype html><title>one bar</title><style>'
  + 'span{display:inline-block;width:3px;height:20px;margin:40px;background:#fff;transform:scaleY(.25)}'
  + (moving ? 'span{animation:bars .62s ease-in-out infinite alternate}' : '')
  + '@keyframes bars{from{transform:scaleY(.18)}to{transform:scaleY(1.2)}}</style><span></span>');

// The playing cost. The variants run in turn, round after round, so that a change in the
// machine's load falls on all of them alike; each figure is the sum over the rounds.
async function playingCost(url) {
  const look = { headless: !headed };
  const variants = [
    ['bars moving', url, playing, look],
    ['bars still (baseline)', url, playing, { ...look, reducedMotion: 'reduce' }],
    ['widget unblurred', url, playingUnblurred, look],
    ['one bar moving', oneBar(true), still, look],
    ['one bar still', oneBar(false), still, look],
  ];
  const totals = variants.map(() => ({ allProcesses: 0, seconds: 0, byType: {} }));
  for (let round = 0; round < playRounds; round++) {
    for (const [i, [, address, setup, options]] of variants.entries()) {
      const c = await session(address, setup, playSeconds, idleCpu, options);
      totals[i].allProcesses += c.allProcesses;
      totals[i].seconds += c.seconds;
      for (const [type, spent] of Object.entries(c.byType)) totals[i].byType[type] = (totals[i].byType[type] || 0) + spent;
    }
  }
  const pct = (t) => (100 * t.allProcesses) / t.seconds;
  console.log(`playing cost, ${headed ? 'headed' : 'headless'}, ${playRounds} rounds of ${playSeconds} s each:`);
  for (const [i, [name]] of variants.entries()) {
    const t = totals[i];
    console.log(`  ${(name + ':').padEnd(24)} all processes ${pct(t).toFixed(2)}% of a core `
      + `(${['renderer', 'GPU', 'browser'].map((type) => `${type} ${((100 * (t.byType[type] || 0)) / t.seconds).toFixed(2)}%`).join(', ')})`);
  }
  const [moving, base, unblurred, barMoving, barStill] = totals.map(pct);
  console.log(`  playing against bars still: ${(moving / base).toFixed(2)}x (target <= 2x: ${moving / base <= 2 ? 'meets' : 'MISSES'}); `
    + `unblurred widget ${(unblurred / base).toFixed(2)}x; one bar alone ${(barMoving / barStill).toFixed(2)}x of its still document, `
    + `+${(barMoving - barStill).toFixed(2)}% of a core for the frame loop`);
  const blurred = await session(url, playing, barsSeconds, drawWork, look);
  const plain = await session(url, playingUnblurred, barsSeconds, drawWork, look);
  for (const [name, w] of [['with the widget blur', blurred], ['widget unblurred', plain]]) {
    console.log(`  compositor per frame, ${(name + ':').padEnd(22)} draw ${w.drawFrame.toFixed(3)} ms, of it quads ${w.drawQuads.toFixed(3)} ms; `
      + `${w.frames} frames in ${w.seconds} s`);
  }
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
  let canPlay = true;
  try {
    cpu.push(['page, track playing', await session(url, playing, idleSeconds, idleCpu)]);
  } catch (e) {
    canPlay = false;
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
  if (canPlay) await playingCost(url);
})().catch((e) => {
  console.error(`bench-style: ${e.stack || e}`);
  process.exit(1);
});
