// Shared set-up of the script's page tests: the built page, seeded storage and chance, and a watch on requests and errors.
const base = require('@playwright/test');
const { pageUrl } = require('./env');

const { expect } = base;

// Every test's page fails it if anything is requested besides the document itself and data
// URIs, or if the console reports an error or the page throws.
const test = base.test.extend({
  problems: async ({}, use) => {
    await use([]);
  },
  page: async ({ page, problems }, use) => {
    page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', (e) => problems.push('page error: ' + e.message));
    page.on('request', (r) => {
      const url = r.url();
      if (url !== pageUrl && !url.startsWith('data:')) problems.push('request: ' + url);
    });
    await use(page);
    expect(problems, 'requests, console errors and page errors').toEqual([]);
  },
});

// Options of open():
//   storage: { key: value } written into local storage before this call's first load only, so
//            that a reload shows what the page itself stored; a later open() on the same page
//            starts afresh, with what the earlier one left removed first;
//   random:  numbers that Math.random returns first, in order; after them a fixed-seed stream;
//   blockStorage: every Storage method throws, as in a browser with storage disabled;
//   clock:   install Playwright's clock, paused, before the load: page time moves only by runFor;
//   viewport: { width, height } of the window, set before the load.
const opens = new WeakMap();
async function open(page, { storage, random, blockStorage, clock, viewport } = {}) {
  if (viewport) await page.setViewportSize(viewport);
  const count = (opens.get(page) || 0) + 1;
  opens.set(page, count);
  const once = `seeded${count}`;
  await page.addInitScript(({ storage, random, blockStorage, once, again }) => {
    const queue = (random || []).slice();
    let seed = 0x2545f491;
    Math.random = () => {
      if (queue.length) return queue.shift();
      // mulberry32
      seed = (seed + 0x6d2b79f5) | 0;
      let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    window.__random = queue;
    if (blockStorage) {
      for (const name of ['getItem', 'setItem', 'removeItem', 'clear', 'key']) {
        Storage.prototype[name] = function () { throw new DOMException('storage is blocked', 'SecurityError'); };
      }
    } else if (!sessionStorage.getItem(once)) {
      sessionStorage.setItem(once, '1');
      // What an earlier open() left goes key by key: after localStorage.clear(), Chromium now
      // and then loses a write made just before a reload.
      if (again) Object.keys(localStorage).forEach((k) => localStorage.removeItem(k));
      for (const [k, v] of Object.entries(storage || {})) localStorage.setItem(k, v);
    }
  }, { storage, random, blockStorage, once, again: count > 1 });
  if (clock) {
    // The installed clock runs on in real time until it is paused, and pauseAt cannot go back:
    // an hour ahead stays ahead however loaded the machine. Nothing is loaded yet, so no timer
    // fires on the way.
    await page.clock.install({ time: 1_700_000_000_000 });
    await page.clock.pauseAt(1_700_003_600_000);
  }
  await page.goto(pageUrl);
}

// Local storage as the page sees it now, every key.
function stored(page) {
  return page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; i++) out[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
    return out;
  });
}

// Numbers that Math.random returns next (after whatever is still queued).
function queueRandom(page, ...values) {
  return page.evaluate((values) => window.__random.push(...values), values);
}

// Waits until the dialog's appearing animation (a short rise into place) has finished, so that
// its box can be measured where it stays.
function dialogSettled(page) {
  return page.locator('#modal').evaluate((d) => Promise.all(d.getAnimations().map((a) => a.finished)));
}

const TEXT = {
  nickRequired: 'Введите ник в лаунчере, чтобы продолжить.',
  nickLatin: 'Ник должен быть на английском языке. Используйте латинские буквы. Можно добавить цифры и знак подчёркивания.',
  folderAsk: 'Укажите корневую папку Vexmoor',
  folderBad: 'Укажите название папки, например Vexmoor.',
  noPicker: 'Выбор папки здесь недоступен. Введите название вручную.',
  pickerFailed: 'Не удалось выбрать папку. Введите её название вручную.',
  musicFailed: 'Браузер не смог открыть аудиодорожку.',
  fullscreenHint: 'Для перехода в полноэкранный режим нажмите F11.',
};

module.exports = { test, expect, open, stored, queueRandom, dialogSettled, TEXT, pageUrl };
