// Benchmark of the page script: its start-up and one online-counter tick on the main thread, from a Chromium trace.
// Usage: node bench/bench-script.js [BUILD_DIR]
//
// Each of ROUNDS cold loads (fresh context, empty storage, offline) is traced through CDP; the
// page itself carries nothing for it. Start-up is the inline script's EvaluateScript event
// (v8.compile plus v8.run of the whole script: its first statement to the end of its last
// start-up step). The tick is the TimerFire task of the counter's first change; virtual time
// lets the 21 to 56 s wait pass at once without changing the page's timers. Both are set
// against a baseline in the same run, a bare document whose inline script only starts one
// empty timer, as wall time and as the main thread's CPU time, which a busy machine disturbs
// less. A further load instruments setTimeout and clearTimeout in an init script (this
// benchmark's own, never shipped) to show that exactly one timer is alive at any time.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('@playwright/test');
const { builtPage, chromiumPath, offlineArgs } = require('../tests/page/env');

const ROUNDS = Number(process.env.BENCH_ROUNDS) || 10;
const LONG_TASK_MS = 50;
const FIRST_TICK_BY_MS = 57000;  // the first change comes at 56 s at the latest

const buildDir = path.resolve(process.argv[2] || 'build');
const docUrl = pathToFileURL(builtPage(buildDir).path).href;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const ms = (us) => (us / 1000).toFixed(3) + ' ms';

function baselineDocument() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-script-'));
  const file = path.join(dir, 'baseline.html');
  fs.writeFileSync(file, '<!doctype html><html lang="ru"><meta charset="utf-8"><title>baseline</title><script>\nsetTimeout(function () {}, 21000);\n</script></html>');
  return { url: pathToFileURL(file).href, cleanup: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// One traced cold load; virtual time then runs until the first timer has fired.
async function tracedLoad(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.setOffline(true);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { includedCategories: ['devtools.timeline', 'v8', 'toplevel', 'disabled-by-default-devtools.timeline'] },
  });
  await page.goto(url, { waitUntil: 'load' });
  const expired = new Promise((done) => cdp.once('Emulation.virtualTimeBudgetExpired', done));
  await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: FIRST_TICK_BY_MS });
  await expired;
  await cdp.send('Tracing.end');
  await complete;
  await context.close();
  return analyse(events, url);
}

// The script's evaluation, its first timer task, the tasks around them, and the live timers as
// the trace's TimerInstall, TimerRemove and TimerFire events show them.
function analyse(events, url) {
  const evaluate = events.find((e) => e.name === 'EvaluateScript' && e.ph === 'X' && e.args?.data?.url === url);
  if (!evaluate) throw new Error('no EvaluateScript event for ' + url);
  const onMain = (e) => e.pid === evaluate.pid && e.tid === evaluate.tid;
  const compile = events.find((e) => e.name === 'v8.compile' && onMain(e) && e.ts >= evaluate.ts && e.ts <= evaluate.ts + evaluate.dur);
  const run = events.find((e) => e.name === 'v8.run' && onMain(e) && e.ts >= evaluate.ts && e.ts <= evaluate.ts + evaluate.dur);
  const fires = events.filter((e) => e.name === 'TimerFire' && e.ph === 'X' && onMain(e)).sort((a, b) => a.ts - b.ts);
  if (!fires.length) throw new Error('the counter did not tick within ' + FIRST_TICK_BY_MS + ' ms of virtual time');
  const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && onMain(e));
  const around = (inner) => tasks.filter((t) => t.ts <= inner.ts && t.ts + t.dur >= inner.ts + inner.dur)
    .reduce((a, t) => (a && a.dur >= t.dur ? a : t), null);
  const timers = events.filter((e) => /^Timer(Install|Remove|Fire)$/.test(e.name) && onMain(e) && e.ph !== 'E')
    .sort((a, b) => a.ts - b.ts);
  let live = 0, maxLive = 0;
  for (const e of timers) {
    if (e.name === 'TimerInstall') live++;
    else live--;
    maxLive = Math.max(maxLive, live);
  }
  return {
    evaluate: evaluate.dur, evaluateCpu: evaluate.tdur ?? evaluate.dur, compile: compile?.dur ?? 0, run: run?.dur ?? 0,
    evaluateTask: around(evaluate)?.dur ?? evaluate.dur,
    tick: fires[0].dur, tickCpu: fires[0].tdur ?? fires[0].dur, tickTask: around(fires[0])?.dur ?? fires[0].dur,
    maxLive, liveAtEnd: live, installs: timers.filter((e) => e.name === 'TimerInstall').length,
  };
}

// A load with setTimeout, clearTimeout and setInterval counted from an init script; virtual
// time runs for ten minutes, about fifteen changes of the count.
async function timerCensus(browser, url) {
  const context = await browser.newContext();
  await context.setOffline(true);
  await context.addInitScript(() => {
    const census = window.__timerCensus = { live: 0, max: 0, set: 0, cleared: 0, intervals: 0, afterEachFire: [] };
    const ids = new Set();
    const setTimeout0 = window.setTimeout, clearTimeout0 = window.clearTimeout, setInterval0 = window.setInterval;
    window.setTimeout = function (fn, delay, ...rest) {
      const id = setTimeout0.call(window, function () {
        ids.delete(id); census.live--;
        try { return fn.apply(this, arguments); } finally { census.afterEachFire.push(census.live); }
      }, delay, ...rest);
      ids.add(id); census.set++; census.live++; census.max = Math.max(census.max, census.live);
      return id;
    };
    window.clearTimeout = function (id) {
      if (ids.delete(id)) census.live--;
      census.cleared++;
      return clearTimeout0.call(window, id);
    };
    window.setInterval = function () { census.intervals++; return setInterval0.apply(window, arguments); };
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(url, { waitUntil: 'load' });
  const atLoad = await page.evaluate(() => window.__timerCensus.live);
  const expired = new Promise((done) => cdp.once('Emulation.virtualTimeBudgetExpired', done));
  await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: 600000 });
  await expired;
  const census = await page.evaluate(() => window.__timerCensus);
  await context.close();
  return { atLoad, ...census };
}

(async () => {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: offlineArgs,
  });
  const baseline = baselineDocument();
  try {
    const page = [], bare = [];
    for (let i = 0; i < ROUNDS; i++) {
      page.push(await tracedLoad(browser, docUrl));
      bare.push(await tracedLoad(browser, baseline.url));
    }
    const med = (rows, key) => median(rows.map((r) => r[key]));
    const startup = med(page, 'evaluate'), tick = med(page, 'tick');
    const bareStartup = med(bare, 'evaluate'), bareTick = med(bare, 'tick');
    console.log(`loads                 ${ROUNDS} cold loads of ${docUrl}, medians`);
    console.log(`script start-up       ${ms(startup)} (compile ${ms(med(page, 'compile'))}, run ${ms(med(page, 'run'))}); bare script ${ms(bareStartup)}; ratio ${(startup / bareStartup).toFixed(1)}x`);
    console.log(`  min/max             ${ms(Math.min(...page.map((r) => r.evaluate)))} / ${ms(Math.max(...page.map((r) => r.evaluate)))}; main-thread CPU ${ms(med(page, 'evaluateCpu'))} (bare ${ms(med(bare, 'evaluateCpu'))})`);
    console.log(`counter tick          ${ms(tick)} (TimerFire of the first change); empty timer ${ms(bareTick)}; ratio ${(tick / bareTick).toFixed(1)}x`);
    console.log(`  min/max             ${ms(Math.min(...page.map((r) => r.tick)))} / ${ms(Math.max(...page.map((r) => r.tick)))}; main-thread CPU ${ms(med(page, 'tickCpu'))} (bare ${ms(med(bare, 'tickCpu'))})`);
    // The script runs inside the parser's task that reaches it; that task counts against the
    // script when the script alone is long or is what pushes the task over the limit.
    const limit = LONG_TASK_MS * 1000;
    const caused = page.filter((r) => r.evaluate > limit || (r.evaluateTask > limit && r.evaluateTask - r.evaluate <= limit) || r.tickTask > limit);
    const longestStart = Math.max(...page.map((r) => r.evaluateTask)), longestTick = Math.max(...page.map((r) => r.tickTask));
    console.log(`longest tasks         ${ms(longestStart)} for the parser task that runs the script, ${ms(longestTick)} for the tick's task`);
    console.log(`long tasks (> ${LONG_TASK_MS} ms) caused by the script: ${caused.length ? caused.length + ' of ' + ROUNDS + ' loads' : 'none'} (target none: ${caused.length ? 'MISSES' : 'meets'})`);
    const long = caused.length > 0;
    const traceMax = Math.max(...page.map((r) => r.maxLive));
    console.log(`live timers (trace)   at most ${traceMax} at any time, ${page[0].liveAtEnd} at the end of each load's trace (target exactly 1: ${traceMax === 1 ? 'meets' : 'MISSES'})`);

    const census = await timerCensus(browser, docUrl);
    const alwaysOne = census.atLoad === 1 && census.max === 1 && census.afterEachFire.every((n) => n === 1) && census.cleared === 0 && census.intervals === 0;
    console.log(`live timers (census)  ${census.atLoad} after load, at most ${census.max}, ${census.afterEachFire.length} changes in 600 s of virtual time each leaving [${[...new Set(census.afterEachFire)].join(', ')}] alive, ${census.set} set, ${census.cleared} cleared, ${census.intervals} intervals (target exactly one at any time: ${alwaysOne ? 'meets' : 'MISSES'})`);
    if (long || !alwaysOne || traceMax !== 1) process.exitCode = 1;
  } finally {
    baseline.cleanup();
    await browser.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
