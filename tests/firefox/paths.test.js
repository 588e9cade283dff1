// The page's main paths in Firefox as a player takes them: the nickname, Play and the folder,
// the access notice, the dialogs and their closes, storage across a reload, music, fullscreen,
// and the main rows of one gesture, one effect.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, open, done, waitForEvent, eventCount, settle, taps, hold, pointOf, dialogShown, stored } = require('./firefox');

const READY = { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' };
let browser;
before(async () => { browser = await launch(); });
after(() => browser && browser.close());

const text = (page, selector) => page.$eval(selector, (el) => el.textContent);
const isOpen = (page) => page.$eval('#modal', (d) => d.open);
const closed = (page) => page.waitForFunction(() => !document.getElementById('modal').open);
// The focused element: its id, else its title or its text.
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return !el || el === document.body ? 'nothing' : el.id ? '#' + el.id : el.title || el.textContent.trim();
});

test('a new player names themselves, is asked for the folder, types it without a picker and reaches the access notice', async () => {
  const tab = await open(browser);
  const { page } = tab;
  await page.type('#nickname', 'Алекс');
  await page.waitForFunction(() => !document.getElementById('error').hidden);
  assert.match(await text(page, '#error'), /латинские буквы/);
  assert.equal(await page.$eval('#nickname', (f) => f.getAttribute('aria-invalid')), 'true');
  await page.$eval('#nickname', (f) => f.select());
  await page.type('#nickname', 'Alex_01');
  await page.waitForFunction(() => document.getElementById('error').hidden);
  assert.deepEqual([await text(page, '#user'), await text(page, '#avatar')], ['Alex_01', 'A']);

  await page.click('.actions .play');
  await dialogShown(page, 'Папка Vexmoor');
  assert.equal(await text(page, '#folderForm > p'), 'Чтобы продолжить, укажите корневую папку Vexmoor.');
  // Firefox has no directory picker: the dialog says so and the player types the folder.
  await page.click('#browseFolder');
  await page.waitForFunction(() => !document.getElementById('folderError').hidden);
  assert.equal(await text(page, '#folderError'), 'Выбор папки здесь недоступен. Введите название вручную.');
  assert.equal(await focused(page), '#folderInput');
  await page.type('#folderInput', 'C:\\Games\\Vexmoor\\');
  await page.keyboard.press('Enter');
  await closed(page);
  assert.equal(await text(page, '#folderBadge'), '✓');
  assert.equal(await focused(page), '#nickname');

  await page.click('.actions .play');
  await dialogShown(page, 'Доступ закрыт');
  assert.equal(await text(page, '#status'), '✓ Выбран');
  assert.equal(await text(page, '.notice h3'), 'Вы не участвуете в ОБТ');
  await page.click('.notice .play');
  await closed(page);
  const { obtNick, obtFolderName } = await stored(page);
  assert.deepEqual({ obtNick, obtFolderName }, { obtNick: 'Alex_01', obtFolderName: 'Vexmoor' });
  await done(tab);
});

// Each dialog as a player opens it, and each way it closes.
const DIALOGS = [
  ['Серверы', (page) => page.click('nav button:nth-child(2)')],
  ['Новости', (page) => page.click('nav button:nth-child(3)')],
  ['Настройки', (page) => page.click('header [title="Настройки"]')],
  ['Папка Vexmoor', (page) => page.click('#folderButton')],
];
const CLOSES = [
  ['its close button', (page) => page.click('#modal [title="Закрыть"]')],
  ['a click on the backdrop', async (page) => {
    const box = await (await page.$('#modal')).boundingBox();
    await page.mouse.click(box.x - 20, box.y + box.height / 2);
  }],
  ['Escape', (page) => page.keyboard.press('Escape')],
];

for (const [title, reach] of DIALOGS) {
  test(`the ${title} dialog closes by each of its three ways, and a press inside released on the backdrop leaves it open`, async () => {
    const tab = await open(browser, { storage: READY });
    const { page } = tab;
    for (const [, close] of CLOSES) {
      await reach(page);
      await dialogShown(page, title);
      await close(page);
      await closed(page);
    }
    await reach(page);
    await dialogShown(page, title);
    const box = await (await page.$('#modal')).boundingBox();
    const from = await eventCount(page);
    await page.mouse.move(box.x + 8, box.y + 8);
    await page.mouse.down();
    await page.mouse.move(box.x - 30, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    await waitForEvent(page, /^mouseup/, from);
    await settle(page);
    assert.equal(await isOpen(page), true);
    await done(tab);
  });
}

test('what the player chose is there again after a reload from the file', async () => {
  const tab = await open(browser);
  const { page } = tab;
  await page.type('#nickname', 'Neo_7');
  await page.click('#star');
  await page.click('#folderButton');
  await dialogShown(page, 'Папка Vexmoor');
  await page.type('#folderInput', 'Vexmoor');
  await page.keyboard.press('Enter');
  await closed(page);
  await page.focus('#vol');
  for (let n = 0; n < 5; n++) await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => localStorage.getItem('miravoFMVolume') === '40');
  const count = await page.evaluate(() => localStorage.getItem('obtCount'));
  await page.reload();
  await page.waitForFunction(() => document.getElementById('user').textContent === 'Neo_7');
  assert.deepEqual(await page.evaluate(() => ({
    nickname: byId('nickname').value, star: byId('star').className, badge: byId('folderBadge').textContent,
    folder: byId('folderButton').title, volume: byId('vol').value, count: document.querySelector('.count').textContent,
  })), { nickname: 'Neo_7', star: 'square on', badge: '✓', folder: 'Выбрана папка «Vexmoor»', volume: '40', count });
  await done(tab);
});

test('the listen button plays and pauses the track, and the fullscreen button enters and leaves full screen', async () => {
  const tab = await open(browser);
  const { page } = tab;
  await page.click('#listen');
  await page.waitForFunction(() => !byId('track').paused && byId('radio').classList.contains('active') || byId('modal').open);
  assert.equal(await isOpen(page), false, 'no music error notice');
  await page.click('#listen');
  await page.waitForFunction(() => byId('track').paused && !byId('radio').classList.contains('active'));
  await page.click('header [title="Во весь экран"]');
  await page.waitForFunction(() => !!document.fullscreenElement || byId('modal').open);
  assert.equal(await isOpen(page), false, 'no fullscreen notice');
  await page.click('header [title="Во весь экран"]');
  await page.waitForFunction(() => !document.fullscreenElement);
  await done(tab);
});

// One gesture, one effect: the rest of a double-click, a double-tap or a held key acts nowhere,
// not on its control and not on what its first activation uncovered. Each row: what the
// gesture starts on (a selector, or `over` a control behind the open dialog), how the dialog is
// opened first, the gesture, the event that ends it, and the outcome.
const GESTURES = {
  'double-click': async (page, at) => page.mouse.click(at.x, at.y, { count: 2 }),
  'double-tap': (page, at) => taps(page, at, 2),
  'Enter held': (page) => hold(page, 'Enter'),
};
// The gesture's last event: the second press's release, the second touch's end, the key's release.
const LAST = { 'double-click': [/^mouseup +2$/, 1], 'double-tap': [/^touchend/, 2], 'Enter held': [/^keyup Enter/, 1] };
const ROWS = [
  { on: '.actions .play', gestures: ['double-click', 'double-tap'], effect: { opened: 1, closed: 0, open: 'Доступ закрыт', fav: '0' } },
  { on: '#nickname', gestures: ['Enter held'], effect: { opened: 1, closed: 0, open: 'Доступ закрыт', fav: '0' } },
  { on: 'header [title="Настройки"]', gestures: ['Enter held'], effect: { opened: 1, closed: 0, open: 'Настройки', fav: '0' } },
  { on: '#star', gestures: ['double-click', 'double-tap', 'Enter held'], effect: { opened: 0, closed: 0, open: null, fav: '1' } },
  // The close leaves «Серверы» or the star right under the rest of the gesture.
  { over: 'nav button:nth-child(2)', first: (page) => page.click('nav button:nth-child(3)'), title: 'Новости', gestures: ['double-click', 'double-tap'],
    effect: { opened: 0, closed: 1, open: null, fav: '0' } },
  { over: '#star', first: (page) => page.click('nav button:nth-child(3)'), title: 'Новости', gestures: ['double-click', 'double-tap'],
    effect: { opened: 0, closed: 1, open: null, fav: '0' } },
];

for (const row of ROWS) {
  for (const gesture of row.gestures) {
    test(`${gesture} ${row.on ? `on ${row.on}` : `on the backdrop over ${row.over}`} has the one effect of its first activation`, async () => {
      const tab = await open(browser, { storage: READY });
      const { page } = tab;
      if (row.first) {
        await row.first(page);
        await dialogShown(page, row.title);
      }
      const at = await pointOf(page, row.on || row.over);
      if (row.on && gesture === 'Enter held') await page.focus(row.on);
      await page.evaluate(() => {
        window.__seen = { opened: 0, closed: 0 };
        new MutationObserver(() => { window.__seen[byId('modal').open ? 'opened' : 'closed']++; })
          .observe(byId('modal'), { attributes: true, attributeFilter: ['open'] });
      });
      const from = await eventCount(page);
      await GESTURES[gesture](page, at);
      // The gesture's last event has come, and whatever it led to has been handled.
      const [last, times] = LAST[gesture];
      await page.waitForFunction((source, times, from) => window.__events.slice(from).filter((e) => new RegExp(source).test(e)).length >= times,
        {}, last.source, times, from);
      await settle(page);
      await page.evaluate(() => Promise.all(byId('modal').getAnimations().map((a) => a.finished)));
      const outcome = await page.evaluate(() => ({
        ...window.__seen, open: byId('modal').open ? byId('titleBox').textContent : null, fav: localStorage.getItem('obtFav') || '0',
      }));
      assert.deepEqual(outcome, row.effect);
      await done(tab);
    });
  }
}
