// Firefox tier set-up: Debian's Firefox ESR driven over WebDriver BiDi by puppeteer-core, the built page opened from its file URL.
const fs = require('fs');
const path = require('path');
const assert = require('node:assert/strict');
const puppeteer = require('puppeteer-core');
const { pageUrl } = require('../page/env');

// Every wait of the tier: as long as a machine loaded by other builds may need, never a fixed sleep.
const PATIENCE = 900_000;

// The firefox-esr CMake found (FIREFOX), else the one on PATH.
function firefoxPath() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'firefox-esr');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('firefox-esr not found on PATH (apt-get install firefox-esr)');
}

// Preferences of every profile the tier starts. Scrollbars as desktop Windows draws them (17 px,
// taking their width from the page), and Firefox's own features that reach for the network, which
// this machine does not have, turned off.
const basePrefs = {
  'ui.useOverlayScrollbars': 0,
  'widget.gtk.overlay-scrollbars.enabled': false,
  'widget.non-native-theme.scrollbar.style': 4,
  'app.normandy.enabled': false,
  'app.update.auto': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.safebrowsing.blockedURIs.enabled': false,
  'browser.search.update': false,
  'captivedetect.canonicalURL': '',
  'datareporting.healthreport.uploadEnabled': false,
  'extensions.update.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  // What the remote settings take for "none" under automation.
  'services.settings.server': 'data:,#remote-settings-dummy/v1',
  'toolkit.telemetry.enabled': false,
  'media.autoplay.default': 0,
};

// Windows' high contrast as Firefox gives it: its colours override the page's
// (browser.display.document_color_use 2, "always"), in the palette its background and text
// colours name. With a dark background Firefox takes its dark set of system colours too.
const palettes = {
  light: { canvas: [255, 255, 255], prefs: { 'browser.display.document_color_use': 2, 'browser.display.background_color': '#ffffff', 'browser.display.foreground_color': '#000000' } },
  dark: { canvas: [0, 0, 0], prefs: { 'browser.display.document_color_use': 2, 'browser.display.background_color': '#000000', 'browser.display.foreground_color': '#ffffff' } },
};

// A low-vision setting: no text smaller than 20 px, for Latin and Cyrillic script alike (the page
// is Russian, so its Latin text takes the Cyrillic setting).
const minimumFont20 = { 'font.minimum-size.x-western': 20, 'font.minimum-size.x-cyrillic': 20 };

// A headless Firefox with these preferences on top of the tier's own.
function launch(prefs = {}) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath(),
    headless: true,
    timeout: PATIENCE,
    protocolTimeout: PATIENCE,
    extraPrefsFirefox: { ...basePrefs, ...prefs },
    // Firefox's own switch for its test runs: no connection but to this machine, and its remote
    // settings take the server named below instead of looking up theirs.
    env: { ...process.env, MOZ_DISABLE_NONLOCAL_CONNECTIONS: '1' },
  });
}

// Opens the built page in a fresh browsing context of its own (its own storage), at a window size,
// with local storage seeded before the first load only, so that a reload shows what the page
// stored itself. Every event the page gets passes a log of ours first (`window.__events`, each
// `type key detail`), registered before the page's own listeners, so a test can wait for the
// input it sent. Returns the page and the problems seen on it: a console error, a page error or a
// request for anything but the document and data URIs.
async function open(browser, { viewport = { width: 1280, height: 800 }, storage = {} } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(PATIENCE);
  page.setDefaultNavigationTimeout(PATIENCE);
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('request', (r) => {
    const url = r.url();
    if (url !== pageUrl && !url.startsWith('data:')) problems.push('request: ' + url);
  });
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument((storage) => {
    // The tab's first document, about:blank, has no storage to seed.
    if (location.protocol !== 'file:') return;
    window.__events = [];
    for (const type of ['mousedown', 'mouseup', 'click', 'dblclick', 'mousemove', 'touchstart', 'touchend', 'pointerup', 'keydown', 'keyup']) {
      window.addEventListener(type, (e) => window.__events.push(`${type} ${e.key || ''} ${e.detail || 0}`), true);
    }
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
  }, storage);
  await page.goto(pageUrl);
  await page.evaluate(() => document.fonts.ready);
  return { page, problems, close: () => context.close() };
}

// Fails on what the page's watch saw, then closes its context.
async function done({ problems, close }) {
  await close();
  assert.deepEqual(problems, [], 'requests, console errors and page errors');
}

// Waits until the page's log holds an event matching the pattern, counted from `from`.
function waitForEvent(page, pattern, from = 0) {
  return page.waitForFunction((source, from) => window.__events.slice(from).some((e) => new RegExp(source).test(e)), {}, pattern.source, from);
}

// How many events the log holds now.
const eventCount = (page) => page.evaluate(() => window.__events.length);

// A mouse move to the window's corner, sent after an input and waited for: the browser handles
// input in order, so once it has arrived, everything that input led to has been handled.
async function settle(page) {
  const from = await eventCount(page);
  await page.mouse.move(1, 1);
  await page.mouse.move(2, 2);
  await waitForEvent(page, /^mousemove/, from);
}

// Several input sources' actions sent as one WebDriver BiDi command, so that their timing is the
// browser's own and a loaded machine cannot stretch the pauses between them. puppeteer's public
// touch API sends each touch's start and end as commands of their own.
function actions(page, sources) {
  return page.mainFrame().browsingContext.performActions(sources);
}

// Touch taps at a point, 30 ms long and 80 ms apart, each `drift` px right of the one before.
function taps(page, { x, y }, count, drift = 8) {
  const steps = [];
  for (let n = 0; n < count; n++) {
    if (n) steps.push({ type: 'pause', duration: 80 });
    steps.push({ type: 'pointerMove', x: Math.round(x + n * drift), y: Math.round(y) }, { type: 'pointerDown', button: 0 },
      { type: 'pause', duration: 30 }, { type: 'pointerUp', button: 0 });
  }
  return actions(page, [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: steps }]);
}

// A key held down: the first repeat after 500 ms, then one every 33 ms, as a desktop repeats it.
function hold(page, key, repeats = 5) {
  const code = { Enter: '\uE007' }[key] || key;
  const steps = [{ type: 'keyDown', value: code }, { type: 'pause', duration: 500 }];
  for (let n = 0; n < repeats; n++) steps.push({ type: 'keyDown', value: code }, { type: 'pause', duration: 33 });
  steps.push({ type: 'keyUp', value: code });
  return actions(page, [{ type: 'key', id: 'keyboard', actions: steps }]);
}

// The centre of an element, or the point at a fraction of its width, scrolled into the window
// first where it lies below the fold.
function pointOf(page, selector, fx = 0.5) {
  return page.$eval(selector, (el, fx) => {
    if (el.getBoundingClientRect().bottom > innerHeight) el.scrollIntoView({ block: 'end' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width * fx, y: r.top + r.height / 2 };
  }, fx);
}

// Waits until the dialog is open with this title and has finished appearing.
async function dialogShown(page, title) {
  await page.waitForFunction((title) => document.getElementById('modal').open && document.getElementById('titleBox').textContent === title, {}, title);
  await page.evaluate(() => Promise.all(document.getElementById('modal').getAnimations().map((a) => a.finished)));
}

// Local storage as the page sees it now, every key.
function stored(page) {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
}

module.exports = {
  PATIENCE, launch, open, done, palettes, minimumFont20, waitForEvent, eventCount, settle, actions, taps, hold, pointOf, dialogShown, stored,
};
