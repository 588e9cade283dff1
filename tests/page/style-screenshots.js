// Writes the README's screenshots into docs/: the main screen at three window sizes and every
// dialog body at 1280x800, from the built page with fixed stored state.
// Usage: node tests/page/style-screenshots.js [BUILD_DIR]   (else PAGE_HTML or build/)
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { chromium } = require('@playwright/test');
const { builtPage, chromiumPath, offlineArgs, pagePath } = require('./env');

const file = process.argv[2] ? builtPage(path.resolve(process.argv[2])).path : pagePath;
const docs = path.resolve(__dirname, '../../docs');
const stored = { obtNick: 'Alex_01', obtCount: '31', obtFav: '0', miravoFMVolume: '35' };

// Name, window size, stored folder, how the dialog is reached (a click, as a player would), the
// emulated media, and where the keyboard's focus goes.
const shots = [
  ['main-1280x800', [1280, 800], '', null],
  ['main-1600x900', [1600, 900], '', null],
  ['main-390x844', [390, 844], '', null],
  ['dialog-servers', [1280, 800], '', (page) => page.click('nav button:nth-child(2)')],
  ['dialog-settings', [1280, 800], '', (page) => page.click('header .push')],
  ['dialog-news', [1280, 800], '', (page) => page.click('nav button:nth-child(3)')],
  ['dialog-folder', [1280, 800], '', (page) => page.click('#folderButton')],
  ['dialog-access', [1280, 800], 'Vexmoor', (page) => page.click('.actions .play')],
  // The fullscreen notice shows only when the browser refuses, so here it is made to refuse.
  ['dialog-notice', [1280, 800], '', async (page) => {
    await page.evaluate(() => { Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('refused')); });
    await page.click('header .square:last-child');
  }],
  // Windows' high contrast as Chromium emulates it, whose palette follows the colour scheme:
  // the main screen, the server list with the server picked, and the main screen with the
  // keyboard's focus on Play, in a light and a dark palette.
  ...['light', 'dark'].flatMap((colorScheme) => [
    [`forced-colors-main-${colorScheme}`, [1280, 800], '', null, { forcedColors: 'active', colorScheme }],
    [`forced-colors-servers-${colorScheme}`, [1280, 800], '', async (page) => {
      await page.click('#cards .pick');
      await page.click('nav button:nth-child(2)');
    }, { forcedColors: 'active', colorScheme }],
    [`forced-colors-focus-${colorScheme}`, [1280, 800], '', null, { forcedColors: 'active', colorScheme }, async (page) => {
      await page.keyboard.press('Shift');
      await page.focus('.actions .play');
    }],
  ]),
];

(async () => {
  if (!fs.existsSync(file)) throw new Error(`no page at ${file} (build first)`);
  fs.mkdirSync(docs, { recursive: true });
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: [...offlineArgs, '--mute-audio'] });
  try {
    for (const [name, [width, height], folder, open, media, focus] of shots) {
      const context = await browser.newContext({ viewport: { width, height }, reducedMotion: 'no-preference', ...media });
      await context.addInitScript((items) => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, { ...stored, obtFolderName: folder });
      const page = await context.newPage();
      await page.goto(pathToFileURL(file).href);
      await page.evaluate(() => Promise.all([document.fonts.ready, ...[...document.images].map((i) => i.decode().catch(() => {}))]));
      if (open) {
        await open(page);
        await page.waitForFunction(() => document.getElementById('modal').open);
        await page.evaluate(() => Promise.all(document.getElementById('modal').getAnimations().map((a) => a.finished)));
      }
      await page.mouse.move(width - 1, height - 1);
      // The keyboard's focus, where a shot shows it: a key press first, so that it shows as such.
      if (focus) await focus(page);
      const out = path.join(docs, `${name}.png`);
      await page.screenshot({ path: out, animations: 'disabled', caret: 'hide' });
      console.log(`wrote ${path.relative(process.cwd(), out)}`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(`style-screenshots: ${e.stack || e}`);
  process.exit(1);
});
