// The page and every dialog body fit their boxes with scrollbars that take their width, in every
// width band and in short windows, and with a minimum font size of 20 px (a low-vision setting).
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('@playwright/test');
const { test, expect, open } = require('./script-fixture');
const { chromiumPath, offlineArgs, pageUrl } = require('./env');
const { faults, bodies, bandSizes } = require('./fit');

const READY = { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' };

// The main screen and each body at each size: what sticks out, by screen.
async function everyScreen(page, sizes, load) {
  const found = [];
  for (const [width, height] of sizes) {
    await load({ width, height });
    await page.evaluate(() => document.fonts.ready);
    found.push(...(await page.evaluate(faults)).map((f) => `${width}×${height}, main screen: ${f}`));
    for (const [title, show] of bodies) {
      await page.evaluate(() => document.getElementById('modal').close());
      await page.evaluate(show);
      await page.waitForFunction((title) => document.getElementById('modal').open && document.getElementById('titleBox').textContent === title, title);
      await page.evaluate(() => Promise.all(document.getElementById('modal').getAnimations().map((a) => a.finished)));
      found.push(...(await page.evaluate(faults)).map((f) => `${width}×${height}, ${title}: ${f}`));
    }
  }
  return found;
}

test('a scrollbar takes its width from the page, as on a desktop', async ({ page }) => {
  await open(page, { viewport: { width: 360, height: 640 } });
  expect(await page.evaluate(() => innerWidth - document.documentElement.clientWidth)).toBe(15);
});

test('in every width band and in short windows nothing sticks out of the page, the dialog, the card or the music widget', async ({ page }) => {
  test.setTimeout(240_000);
  expect(await everyScreen(page, bandSizes, (viewport) => open(page, { viewport, storage: READY }))).toEqual([]);
});

// Chromium takes its minimum font size from the profile's preferences, which only a browser of
// its own with a profile of its own reads.
test('with a minimum font size of 20 px, at 390×844 and 1280×800 every control stays on screen and nothing sticks out of its box', async () => {
  test.setTimeout(240_000);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vexmoor-minimum-font-'));
  fs.mkdirSync(path.join(profile, 'Default'));
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify({ webkit: { webprefs: { minimum_font_size: 20 } } }));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args: offlineArgs, ignoreDefaultArgs: ['--hide-scrollbars'],
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', (e) => problems.push('page error: ' + e.message));
    await page.addInitScript((items) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, READY);
    const load = async (viewport) => { await page.setViewportSize(viewport); await page.goto(pageUrl); };
    await load({ width: 1280, height: 800 });
    expect(await page.locator('footer').evaluate((f) => getComputedStyle(f).fontSize)).toBe('20px');
    expect(await everyScreen(page, [[390, 844], [1280, 800]], load)).toEqual([]);
    expect(problems).toEqual([]);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
