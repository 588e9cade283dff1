// Start-up of the page script: defaults, restored state, blocked storage and hostile stored values.
const { test, expect, open, stored, TEXT } = require('./script-fixture');

const ICONS = require('./icons');

// What the page shows of its state, read in one go.
function snapshot(page) {
  return page.evaluate(() => ({
    user: document.getElementById('user').textContent,
    avatar: document.getElementById('avatar').textContent,
    nickname: document.getElementById('nickname').value,
    errorHidden: document.getElementById('error').hidden,
    starOn: document.getElementById('star').classList.contains('on'),
    starTitle: document.getElementById('star').title,
    needsFolder: document.getElementById('folderButton').classList.contains('needsFolder'),
    badge: document.getElementById('folderBadge').textContent,
    folderTitle: document.getElementById('folderButton').title,
    count: document.querySelector('#cards .count').textContent,
    status: document.getElementById('status').textContent,
    volume: document.getElementById('vol').value,
    audioVolume: document.getElementById('track').volume,
    dialogOpen: document.getElementById('modal').open,
  }));
}

const DEFAULTS = {
  user: 'Гость', avatar: 'Г', nickname: '', errorHidden: true, starOn: false, starTitle: 'В избранное',
  needsFolder: true, badge: '!', folderTitle: TEXT.folderAsk, status: 'Выбрать', volume: '35',
  audioVolume: 0.35, dialogOpen: false,
};

// The tests that read the count stop the page's clock: the counter's first change comes 21 s or
// more after the load, which a loaded machine can reach before the test reads it.
test('empty storage: defaults, hero, icons and a first count from 24 to 40 that is stored', async ({ page }) => {
  await open(page, { random: [0], clock: true });
  expect(await snapshot(page)).toEqual({ ...DEFAULTS, count: '24' });
  expect(await page.locator('#number').textContent()).toBe('Сервер 01   /   Roleplay');
  await expect(page.locator('#city')).toHaveText('ОБТ');
  expect(await stored(page)).toEqual({ obtNick: '', obtCount: '24' });

  // Each data-icon element now holds exactly its icon.
  const drawn = await page.$$eval('[data-icon]', (els) => els.map((el) => ({
    key: el.getAttribute('data-icon'),
    svgs: el.children.length,
    viewBox: el.firstElementChild.getAttribute('viewBox'),
    strokeWidth: el.firstElementChild.getAttribute('stroke-width'),
    d: el.querySelector('path').getAttribute('d'),
  })));
  expect(drawn.map((i) => i.key).sort()).toEqual(['arrow', 'close', 'full', 'gear']);
  for (const i of drawn) expect(i).toEqual({ key: i.key, svgs: 1, viewBox: '0 0 24 24', strokeWidth: '1.9', d: ICONS[i.key] });
  expect(await page.$eval('#star path', (p) => p.getAttribute('d'))).toBe(ICONS.star);
});

test('the random first count reaches 40 at the top of its range', async ({ page }) => {
  await open(page, { random: [0.9999999], clock: true });
  expect((await snapshot(page)).count).toBe('40');
});

test('stored values come back', async ({ page }) => {
  await open(page, { storage: { obtNick: 'Alex_01', obtFav: '1', obtCount: '30', obtFolderName: 'Vexmoor', miravoFMVolume: '60' }, clock: true });
  expect(await snapshot(page)).toEqual({
    ...DEFAULTS, user: 'Alex_01', avatar: 'A', nickname: 'Alex_01', starOn: true, starTitle: 'Убрать из избранного',
    needsFolder: false, badge: '✓', folderTitle: 'Выбрана папка «Vexmoor»', count: '30', volume: '60', audioVolume: 0.6,
  });
  expect(await page.$eval('#cards .fav', (b) => [b.classList.contains('on'), b.title])).toEqual([true, 'Убрать из избранного']);
  expect(await page.evaluate(() => [load('obtNick'), load('obtAbsent'), localStorageSafe()])).toEqual(['Alex_01', null, '30']);
});

test('a reload restores everything but the selection', async ({ page }) => {
  await open(page, { storage: { obtFolderName: 'Vexmoor' } });
  await page.locator('#nickname').fill('Alex_01');
  await page.locator('#star').click();
  await page.getByRole('button', { name: 'Играть' }).click();
  await expect(page.locator('#titleBox')).toHaveText('Доступ закрыт');
  await expect(page.locator('#status')).toHaveText('✓ Выбран');
  const count = await page.locator('#cards .count').textContent();
  await page.reload();
  const after = await snapshot(page);
  expect(after).toMatchObject({ user: 'Alex_01', nickname: 'Alex_01', starOn: true, status: 'Выбрать', count, dialogOpen: false });
});

// The favourite comes back whether or not a nickname was ever stored: start-up itself stores an
// empty one on the first load, so a favourite set by a player with no nickname meets it on every
// reload.
for (const [name, nick] of [['missing', {}], ['empty', { obtNick: '' }]]) {
  test(`obtFav "1" with the nickname ${name} is a favourite`, async ({ page }) => {
    await open(page, { storage: { obtFav: '1', ...nick } });
    expect(await snapshot(page)).toMatchObject({ starOn: true, starTitle: 'Убрать из избранного', nickname: '', user: 'Гость' });
  });
}

for (const value of ['0', 'true', ' 1', '1 ', '']) {
  test(`obtFav ${JSON.stringify(value)} is not a favourite`, async ({ page }) => {
    await open(page, { storage: { obtFav: value } });
    expect(await snapshot(page)).toMatchObject({ starOn: false, starTitle: 'В избранное' });
  });
}

test.describe('blocked storage', () => {
  test('leaves the defaults and a page that works for as long as it is open', async ({ page }) => {
    await open(page, { blockStorage: true, random: [0.5], clock: true });
    expect(await snapshot(page)).toEqual({ ...DEFAULTS, count: '32' });
    expect(await page.evaluate(() => { try { localStorage.getItem('x'); return 'readable'; } catch (e) { return 'blocked'; } })).toBe('blocked');
    // The guarded reads give what a reader can tell from a missing key.
    expect(await page.evaluate(() => [load('obtNick'), localStorageSafe()])).toEqual([undefined, null]);

    await page.locator('#nickname').fill('Alex_01');
    await page.locator('#star').click();
    await page.locator('#folderButton').click();
    await page.locator('#folderInput').fill('C:\\Games\\Vexmoor');
    await page.getByRole('button', { name: 'Сохранить' }).click();
    await page.getByRole('button', { name: 'Играть' }).click();
    await expect(page.locator('#titleBox')).toHaveText('Доступ закрыт');
    await page.getByRole('button', { name: 'Понятно' }).click();
    await page.locator('#vol').focus();
    await page.keyboard.press('ArrowRight');
    expect(await snapshot(page)).toMatchObject({
      user: 'Alex_01', avatar: 'A', starOn: true, badge: '✓', folderTitle: 'Выбрана папка «Vexmoor»',
      status: '✓ Выбран', volume: '36', audioVolume: 0.36, dialogOpen: false,
    });
  });

  // One key whose read throws while every key is stored: what the page shows instead of that
  // key's value. A nickname that cannot be read leaves the favourite flag unread as well.
  const everything = { obtNick: 'Alex_01', obtFav: '1', obtCount: '30', obtFolderName: 'Vexmoor', miravoFMVolume: '60' };
  const restored = {
    ...DEFAULTS, user: 'Alex_01', avatar: 'A', nickname: 'Alex_01', starOn: true, starTitle: 'Убрать из избранного',
    needsFolder: false, badge: '✓', folderTitle: 'Выбрана папка «Vexmoor»', count: '30', volume: '60', audioVolume: 0.6,
  };
  const unreadable = [
    ['obtNick', { user: 'Гость', avatar: 'Г', nickname: '', starOn: false, starTitle: 'В избранное' }],
    ['obtFav', { starOn: false, starTitle: 'В избранное' }],
    ['obtCount', { count: '24' }],
    ['obtFolderName', { needsFolder: true, badge: '!', folderTitle: TEXT.folderAsk }],
    ['miravoFMVolume', { volume: '35', audioVolume: 0.35 }],
  ];
  for (const [key, instead] of unreadable) {
    test(`a read of ${key} that throws leaves its default and the rest restored`, async ({ page }) => {
      await page.addInitScript((key) => {
        const read = Storage.prototype.getItem;
        Storage.prototype.getItem = function (k) {
          if (this === localStorage && k === key) throw new DOMException('storage is blocked', 'SecurityError');
          return read.call(this, k);
        };
      }, key);
      await open(page, { storage: everything, random: [0], clock: true });
      expect(await snapshot(page)).toEqual({ ...restored, ...instead });
    });
  }
});

test.describe('hostile stored values show as text and run nothing', () => {
  const markup = '<img src=x onerror="window.__ran=1"><b id="injected">x</b>';

  test('markup in the nickname and in the folder name', async ({ page }) => {
    await open(page, { storage: { obtNick: markup, obtFolderName: markup } });
    const state = await snapshot(page);
    // The nickname breaks the rule: it stays in the field, the header stays as the markup has it.
    expect(state).toMatchObject({ nickname: markup, user: '', avatar: '', errorHidden: false, badge: '✓', folderTitle: 'Выбрана папка «' + markup + '»' });
    await expect(page.locator('#error')).toHaveText(TEXT.nickLatin);

    await page.locator('#folderButton').click();
    await expect(page.locator('#folderInput')).toHaveValue(markup);
    await page.locator('#modal').evaluate((d) => d.close());
    await page.locator('#star').evaluate(() => settings());
    await expect(page.locator('#nick')).toHaveValue(markup);

    expect(await page.evaluate(() => [window.__ran, document.querySelectorAll('#injected, img[src="x"]').length])).toEqual([undefined, 0]);
  });

  // A stored count is kept only as an integer from 16 to 49; otherwise the random start (here 24) is used and stored.
  const counts = [
    ['15', '24'], ['16', '16'], ['49', '49'], ['50', '24'], ['20.5', '24'], ['', '24'], ['abc', '24'], ['-20', '24'], ['33', '33'],
  ];
  for (const [value, shown] of counts) {
    test(`count ${JSON.stringify(value)} starts at ${shown}`, async ({ page }) => {
      await open(page, { storage: { obtCount: value }, random: [0], clock: true });
      expect((await snapshot(page)).count).toBe(shown);
      expect((await stored(page)).obtCount).toBe(shown);
    });
  }

  // The range adjusts a stored volume by its own rules: clamped, rounded to a whole step, 50 for no number.
  const volumes = [
    ['0', '0', 0], ['', '35', 0.35], ['150', '100', 1], ['7.6', '8', 0.08], ['x', '50', 0.5], ['-5', '0', 0], ['100', '100', 1],
  ];
  for (const [value, shown, audio] of volumes) {
    test(`volume ${JSON.stringify(value)} restores as ${shown}`, async ({ page }) => {
      await open(page, { storage: { miravoFMVolume: value } });
      const state = await snapshot(page);
      expect([state.volume, state.audioVolume]).toEqual([shown, audio]);
      expect((await stored(page)).miravoFMVolume).toBe(value);
    });
  }
});
